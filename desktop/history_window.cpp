// SPDX-License-Identifier: MIT
#include "desktop/history_window.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "desktop/history_summary.h"
#include "desktop/history_table_model.h"
#include "winfw/qt_bridge.h"

namespace kelvane::desktop {
namespace {

using history::Sensor;

struct Look {
    Sensor sensor;
    const char* name;
    QColor colour;
};
// Told apart by more than hue: the limits are dashed, the marks are dots.
const Look kLooks[] = {{Sensor::kSystem, "SYS", QColor(0x1f, 0x4e, 0xa8)},
                       {Sensor::kCpu, "CPU", QColor(0x9c, 0x4a, 0x00)}};
const QColor kAboveColour(0xc0, 0x00, 0x00);

qreal Msecs(history::WallTime time) {
    return static_cast<qreal>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

}  // namespace

struct HistoryWindow::Impl {
    explicit Impl(history::History& h) : history(h) {}

    history::History& history;
    int observerKey = 0;
    std::unique_ptr<QWidget> window;
    QChart* chart = nullptr;
    QChartView* view = nullptr;
    QDateTimeAxis* timeAxis = nullptr;
    QValueAxis* celsiusAxis = nullptr;
    QLabel* summaries[2] = {};
    HistoryTableModel* model = nullptr;

    void Build();
    void Redraw();
    void Summarise();
    void AddSeries(QXYSeries* series, const QString& name, bool inLegend);
};

void HistoryWindow::Impl::Build() {
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("historyWindow"));
    window->setWindowTitle(QStringLiteral("KELVANE History"));
    window->setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(window.get());
    for (int i = 0; i < 2; ++i) {
        summaries[i] = new QLabel(window.get());
        summaries[i]->setObjectName(i == 0 ? QStringLiteral("systemSummary")
                                           : QStringLiteral("cpuSummary"));
        summaries[i]->setTextInteractionFlags(Qt::TextSelectableByKeyboard |
                                              Qt::TextSelectableByMouse);
        summaries[i]->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(summaries[i]);
    }

    auto* tabs = new QTabWidget(window.get());
    chart = new QChart();
    chart->legend()->setAlignment(Qt::AlignBottom);
    timeAxis = new QDateTimeAxis(chart);
    timeAxis->setFormat(QStringLiteral("HH:mm"));
    timeAxis->setTitleText(QStringLiteral("the last hour"));
    timeAxis->setTickCount(7);
    celsiusAxis = new QValueAxis(chart);
    celsiusAxis->setTitleText(QStringLiteral("°C"));
    celsiusAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(celsiusAxis, Qt::AlignLeft);
    view = new QChartView(chart);
    view->setObjectName(QStringLiteral("historyGraph"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(QStringLiteral("History graph"));
    tabs->addTab(view, QStringLiteral("&Graph"));

    model = new HistoryTableModel(history.Samples(), window.get());
    auto* table = new QTableView();
    table->setObjectName(QStringLiteral("historyTable"));
    table->setAccessibleName(QStringLiteral("History table, newest poll first"));
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tabs->addTab(table, QStringLiteral("&Table"));
    layout->addWidget(tabs, 1);
    window->resize(760, 500);
}

void HistoryWindow::Impl::AddSeries(QXYSeries* series, const QString& name, bool inLegend) {
    series->setName(name);
    chart->addSeries(series);
    series->attachAxis(timeAxis);
    series->attachAxis(celsiusAxis);
    for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(inLegend);
}

void HistoryWindow::Impl::Redraw() {
    chart->removeAllSeries();
    const history::Ring& ring = history.Samples();
    int lowest = 20;
    int highest = 60;
    bool any = false;
    const auto widen = [&](int celsius) {
        lowest = any ? std::min(lowest, celsius) : celsius;
        highest = any ? std::max(highest, celsius) : celsius;
        any = true;
    };
    auto* above = new QScatterSeries();
    above->setColor(kAboveColour);
    above->setBorderColor(kAboveColour);
    above->setMarkerSize(5);
    for (const Look& look : kLooks) {
        // A poll without an answer ends a line; the next answer starts
        // another: a gap, never a fall to 0.
        QPen readingPen(look.colour, 2);
        QPen limitPen(look.colour, 1, Qt::DashLine);
        QLineSeries* line = nullptr;
        QLineSeries* limit = nullptr;
        bool readingNamed = false;
        bool limitNamed = false;
        for (std::size_t i = 0; i < ring.Size(); ++i) {
            const history::Reading& r = history::ReadingOf(ring[i], look.sensor);
            const qreal x = Msecs(ring[i].time);
            if (r.celsius) {
                if (!line) {
                    line = new QLineSeries();
                    line->setPen(readingPen);
                    AddSeries(line, QString::fromUtf8(look.name), !readingNamed);
                    readingNamed = true;
                }
                line->append(x, *r.celsius);
                widen(*r.celsius);
                if (r.over) above->append(x, *r.celsius);
            } else {
                line = nullptr;
            }
            if (r.limit) {
                if (!limit) {
                    limit = new QLineSeries();
                    limit->setPen(limitPen);
                    AddSeries(limit, QStringLiteral("%1 limit").arg(look.name), !limitNamed);
                    limitNamed = true;
                }
                limit->append(x, *r.limit);
                widen(*r.limit);
            } else {
                limit = nullptr;
            }
        }
    }
    AddSeries(above, QStringLiteral("above its limit"), above->count() > 0);

    const qreal newest = ring.Empty() ? static_cast<qreal>(QDateTime::currentMSecsSinceEpoch())
                                      : Msecs(ring.Newest().time);
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(newest) - 3'600'000),
                       QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(newest)));
    // Whole fives, with room above and below.
    const int floor5 = static_cast<int>(std::floor((lowest - 5) / 5.0)) * 5;
    const int ceil5 = static_cast<int>(std::ceil((highest + 5) / 5.0)) * 5;
    celsiusAxis->setRange(floor5, ceil5);
    celsiusAxis->setTickCount((ceil5 - floor5) / 5 + 1 <= 12 ? (ceil5 - floor5) / 5 + 1 : 7);
    Summarise();
}

void HistoryWindow::Impl::Summarise() {
    QStringList texts;
    for (int i = 0; i < 2; ++i) {
        const QString text = QString::fromStdString(
            SummaryText(kLooks[i].name, history.Samples().Summarise(kLooks[i].sensor)));
        summaries[i]->setText(text);
        texts << text;
    }
    view->setAccessibleDescription(texts.join(QStringLiteral(". ")));
}

HistoryWindow::HistoryWindow(history::History& history) : impl_(std::make_unique<Impl>(history)) {
    impl_->observerKey =
        history.AddObserver([impl = impl_.get()](const history::Sample&, const history::Sources&) {
            // Hidden, it costs the poll nothing; showing again redraws it all.
            if (!impl->window || !impl->window->isVisible()) return;
            impl->model->SampleAdded();
            impl->Redraw();
        });
}

HistoryWindow::~HistoryWindow() { impl_->history.RemoveObserver(impl_->observerKey); }

void HistoryWindow::Show(HWND owner) {
    Impl& impl = *impl_;
    if (!impl.window) impl.Build();
    if (!impl.window->isVisible()) {
        impl.model->Reset();
        impl.Redraw();
        // Beside the monitor, so that its readings stay in view.
        if (const QWidget* monitor = owner ? winfw::WidgetOf(owner) : nullptr) {
            const QRect frame = monitor->frameGeometry();
            const QScreen* screen = monitor->screen();
            const QRect area = screen ? screen->availableGeometry() : QRect();
            QPoint at(frame.right() + 8, frame.top());
            if (area.isValid() && at.x() + impl.window->width() > area.right()) {
                at.setX(std::max(area.left(), frame.left() - 8 - impl.window->width()));
            }
            if (area.isValid()) {
                at.setY(std::clamp(at.y(), area.top(),
                                   std::max(area.top(), area.bottom() - impl.window->height())));
            }
            impl.window->move(at);
        }
    }
    impl.window->show();
    impl.window->raise();
    impl.window->activateWindow();
}

}  // namespace kelvane::desktop
