// SPDX-License-Identifier: MIT
// The history window: both readings over the hour with their limits, the
// polls above a limit marked, a gap where no answer came (never a fall to
// 0), the summaries, and the same polls as a table a screen reader can
// read, all following each new poll while the window shows.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableView>

#include "desktop/history_summary.h"
#include "desktop/history_window.h"
#include "history/history.h"

namespace {

using kelvane::desktop::HistoryWindow;
using kelvane::desktop::SummaryText;
using kelvane::history::History;
using kelvane::history::Reading;
using kelvane::history::Sample;

Sample Poll(int second, std::optional<int> system, std::optional<int> cpu) {
    const auto time =
        std::chrono::system_clock::now() - std::chrono::minutes(30) + std::chrono::seconds(second);
    return {time, Reading{system, 55, system && *system > 55}, Reading{cpu, 65, cpu && *cpu > 65}};
}

QWidget* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "historyWindow" && widget->isVisible()) return widget;
    }
    return nullptr;
}

// Each line of the chart by its name, in the order drawn; a reading's line
// broken by gaps is several series of the same name. A series with no
// points draws nothing.
std::vector<QXYSeries*> SeriesNamed(QWidget* window, const QString& name) {
    std::vector<QXYSeries*> found;
    for (QAbstractSeries* series :
         window->findChild<QChartView*>("historyGraph")->chart()->series()) {
        auto* xy = static_cast<QXYSeries*>(series);
        if (series->name() == name && xy->count() > 0) found.push_back(xy);
    }
    return found;
}

QString Cell(QWidget* window, int row, int column) {
    const QAbstractItemModel* model = window->findChild<QTableView*>("historyTable")->model();
    return model->data(model->index(row, column)).toString();
}

int Rows(QWidget* window) {
    return window->findChild<QTableView*>("historyTable")->model()->rowCount();
}

class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SYS: 50, 60 (above 55), a gap, 52; CPU: no answer at all.
        history.Record(Poll(0, 50, std::nullopt));
        history.Record(Poll(3, 60, std::nullopt));
        history.Record(Poll(6, std::nullopt, std::nullopt));
        history.Record(Poll(9, 52, std::nullopt));
    }
    History history{6};
    HistoryWindow historyWindow{history};
};

TEST_F(HistoryWindowTest, GapBreaksTheLineAndNeverFallsToZero) {
    historyWindow.Show(nullptr);
    QWidget* window = ShownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "KELVANE History");

    const auto lines = SeriesNamed(window, "SYS");
    ASSERT_EQ(lines.size(), 2u) << "one line before the gap, one after";
    EXPECT_EQ(lines[0]->count(), 2);
    EXPECT_EQ(lines[1]->count(), 1);
    EXPECT_EQ(lines[0]->at(1).y(), 60);
    EXPECT_EQ(lines[1]->at(0).y(), 52);
    EXPECT_TRUE(SeriesNamed(window, "CPU").empty()) << "a sensor that never answered has no line";

    // The limits are lines too, the CPU's although its reading never came.
    const auto sysLimit = SeriesNamed(window, "SYS limit");
    ASSERT_EQ(sysLimit.size(), 1u);
    // Held at 55 all along: drawn from the first poll to the last.
    ASSERT_EQ(sysLimit[0]->count(), 2);
    EXPECT_EQ(sysLimit[0]->at(0), QPointF(lines[0]->at(0).x(), 55));
    EXPECT_EQ(sysLimit[0]->at(1), QPointF(lines[1]->at(0).x(), 55));
    EXPECT_EQ(sysLimit[0]->pen().style(), Qt::DashLine);
    ASSERT_EQ(SeriesNamed(window, "CPU limit").size(), 1u);

    // The one poll above its limit is marked, where it was.
    const auto above = SeriesNamed(window, "above its limit");
    ASSERT_EQ(above.size(), 1u);
    ASSERT_EQ(above[0]->count(), 1);
    EXPECT_EQ(above[0]->at(0), lines[0]->at(1));
}

TEST_F(HistoryWindowTest, SummariesAndTableSayTheSame) {
    historyWindow.Show(nullptr);
    QWidget* window = ShownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QLabel*>("systemSummary")->text(),
              "SYS: lowest 50 °C, highest 60 °C, mean 54.0 °C; above its limit for 3 s "
              "(1 poll); 1 poll without an answer");
    EXPECT_EQ(window->findChild<QLabel*>("cpuSummary")->text(),
              "CPU: no reading yet; 4 polls without an answer");

    // Newest first: the gap is the second row, in words.
    ASSERT_EQ(Rows(window), 4);
    EXPECT_EQ(Cell(window, 0, 1), "52 °C");
    EXPECT_EQ(Cell(window, 1, 1), "no answer");
    EXPECT_EQ(Cell(window, 2, 1), "60 °C, above the limit");
    EXPECT_EQ(Cell(window, 2, 2), "55 °C");
    EXPECT_EQ(Cell(window, 0, 3), "no answer");
    EXPECT_EQ(Cell(window, 0, 4), "65 °C");

    // A screen reader finds the table by its name and reads its cells.
    auto* table = window->findChild<QTableView*>("historyTable");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "History table, newest poll first");
    ASSERT_NE(accessible->tableInterface(), nullptr);
    EXPECT_EQ(accessible->tableInterface()->rowCount(), 4);
    QAccessibleInterface* cell = accessible->tableInterface()->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "no answer");
}

// Each new poll reaches the open window; once the ring is full the oldest
// row leaves as the newest comes in.
TEST_F(HistoryWindowTest, FollowsEachPollWhileOpen) {
    historyWindow.Show(nullptr);
    QWidget* window = ShownWindow();
    ASSERT_NE(window, nullptr);
    history.Record(Poll(12, 70, 40));
    EXPECT_EQ(Rows(window), 5);
    EXPECT_EQ(Cell(window, 0, 1), "70 °C, above the limit");
    EXPECT_EQ(Cell(window, 0, 3), "40 °C");
    EXPECT_EQ(window->findChild<QLabel*>("systemSummary")->text().left(34),
              "SYS: lowest 50 °C, highest 70 °C, ");
    EXPECT_EQ(SeriesNamed(window, "CPU").size(), 1u);

    for (int i = 0; i < 5; ++i) history.Record(Poll(15 + 3 * i, 45 + i, 41));
    EXPECT_EQ(Rows(window), 6);
    EXPECT_EQ(Cell(window, 0, 1), "49 °C");
    EXPECT_EQ(Cell(window, 5, 1), "70 °C, above the limit") << "the oldest held is the 70";

    // With the table in front the graph waits; brought forward, it has all.
    auto* tabs = window->findChild<QTabWidget*>();
    tabs->setCurrentIndex(1);
    history.Record(Poll(37, 80, 41));
    EXPECT_EQ(Cell(window, 0, 1), "80 °C, above the limit");
    EXPECT_TRUE(window->findChild<QLabel*>("systemSummary")->text().contains("highest 80 °C"));
    tabs->setCurrentIndex(0);
    const auto lines = SeriesNamed(window, "SYS");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()->at(lines.back()->count() - 1).y(), 80);

    // Closed, it costs nothing and misses nothing: shown again, it has all.
    window->close();
    history.Record(Poll(40, 44, 42));
    historyWindow.Show(nullptr);
    window = ShownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rows(window), 6);
    EXPECT_EQ(Cell(window, 0, 1), "44 °C");
}

TEST(HistorySummary, WordsEachCase) {
    kelvane::history::Summary summary;
    EXPECT_EQ(SummaryText("SYS", summary), "SYS: no reading yet");
    summary.readings = 3;
    summary.lowest = -3;
    summary.highest = 71;
    summary.mean = 40.25;
    summary.aboveLimit = 25;
    EXPECT_EQ(SummaryText("CPU", summary),
              "CPU: lowest -3 °C, highest 71 °C, mean 40.2 °C; above its limit for 1 min 15 s "
              "(25 polls)");
    summary.aboveLimit = 20;
    summary.gaps = 1;
    EXPECT_EQ(SummaryText("CPU", summary),
              "CPU: lowest -3 °C, highest 71 °C, mean 40.2 °C; above its limit for 1 min "
              "(20 polls); 1 poll without an answer");
}

}  // namespace
