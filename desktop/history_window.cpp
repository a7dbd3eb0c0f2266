// SPDX-License-Identifier: MIT
#include "desktop/history_window.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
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
#include <functional>
#include <vector>

#include "desktop/history_summary.h"
#include "desktop/history_table_model.h"
#include "winfw/placement.h"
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
// The window's inside: room for an hour's graph; narrower beside a
// monitor with little room on either side.
constexpr int kWidth = 760;
constexpr int kHeight = 500;
constexpr int kMinimumWidth = 480;

qreal Msecs(history::WallTime time) {
    return static_cast<qreal>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// A point on a line; where it holds the value of the two before it, the
// last of those moves here instead: the same line, fewer points to stroke.
void AppendPoint(QList<QPointF>& line, QPointF point) {
    const qsizetype n = line.size();
    if (n >= 2 && line[n - 1].y() == point.y() && line[n - 2].y() == point.y()) {
        line[n - 1] = point;
    } else {
        line.append(point);
    }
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

    // Each sensor's reading and limit lines, one series per stretch
    // without a gap; the marks of the polls above a limit.
    std::vector<QXYSeries*> readingLines[2];
    std::vector<QXYSeries*> limitLines[2];
    std::vector<QXYSeries*> aboveMarks;

    void Build();
    void PlaceBeside(QWidget& monitor);
    void Redraw();
    void Summarise();
    QXYSeries* AddSeries(QXYSeries* series, const QString& name);
    void Fill(std::vector<QXYSeries*>& pool, const std::vector<QList<QPointF>>& segments,
              const std::function<QXYSeries*()>& make);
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
        summaries[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(summaries[i]);
    }

    auto* tabs = new QTabWidget(window.get());
    chart = new QChart();
    chart->legend()->setAlignment(Qt::AlignBottom);
    timeAxis = new QDateTimeAxis(chart);
    timeAxis->setFormat(QStringLiteral("HH:mm"));
    timeAxis->setTitleText(QStringLiteral("the last hour (1,200 polls)"));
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
    QObject::connect(tabs, &QTabWidget::currentChanged, window.get(), [this] {
        if (view->isVisible()) Redraw();
    });
    window->resize(kWidth, kHeight);
}

void HistoryWindow::Impl::PlaceBeside(QWidget& widget) {
    QWidget& monitor = *widget.window();
    window->setWindowIcon(monitor.windowIcon());  // the program's, as on the monitor
    const QScreen* screen = monitor.screen();
    if (!monitor.isVisible() || !screen) return;
    const QRect anchor = monitor.frameGeometry();
    const QRect area = screen->availableGeometry();
    // Not framed yet: the window manager frames it as it framed the monitor.
    const QSize frame = anchor.size() - monitor.size();
    const int preferred = kWidth + frame.width();
    const int height = kHeight + frame.height();
    // The right first, unless another of the program's windows (the
    // simulator's panel) stands there.
    const QRect right(anchor.right() + 1 + winfw::kGapBeside, anchor.top(), preferred, height);
    bool rightTaken = false;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &monitor && other != window.get() && other->isVisible() &&
            !other->isMinimized() && other->frameGeometry().intersects(right)) {
            rightTaken = true;
        }
    }
    const QRect placed = winfw::PlaceBeside(
        area, anchor, preferred, kMinimumWidth + frame.width(), [height](int) { return height; },
        rightTaken ? winfw::Side::kLeft : winfw::Side::kRight);
    window->resize(placed.size() - frame);
    window->move(placed.topLeft());
}

QXYSeries* HistoryWindow::Impl::AddSeries(QXYSeries* series, const QString& name) {
    series->setName(name);
    chart->addSeries(series);
    series->attachAxis(timeAxis);
    series->attachAxis(celsiusAxis);
    return series;
}

void HistoryWindow::Impl::Fill(std::vector<QXYSeries*>& pool,
                               const std::vector<QList<QPointF>>& segments,
                               const std::function<QXYSeries*()>& make) {
    // The series are kept from poll to poll and only their points replaced:
    // making and attaching series anew at each poll costs far more.
    while (pool.size() < segments.size()) pool.push_back(make());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (i < segments.size()) {
            pool[i]->replace(segments[i]);
        } else if (pool[i]->count() > 0) {
            pool[i]->clear();
        }
        // One legend entry per kind of line, and none for an empty one.
        for (QLegendMarker* marker : chart->legend()->markers(pool[i])) {
            marker->setVisible(i == 0 && !segments.empty());
        }
    }
}

void HistoryWindow::Impl::Redraw() {
    const history::Ring& ring = history.Samples();
    int lowest = 20;
    int highest = 60;
    bool any = false;
    const auto widen = [&](int celsius) {
        lowest = any ? std::min(lowest, celsius) : celsius;
        highest = any ? std::max(highest, celsius) : celsius;
        any = true;
    };
    std::vector<QList<QPointF>> above(1);
    for (std::size_t s = 0; s < std::size(kLooks); ++s) {
        const Look& look = kLooks[s];
        // A poll without an answer ends a line; the next answer starts
        // another: a gap, never a fall to 0.
        std::vector<QList<QPointF>> readings;
        std::vector<QList<QPointF>> limits;
        bool inReading = false;
        bool inLimit = false;
        for (std::size_t i = 0; i < ring.Size(); ++i) {
            const history::Reading& r = history::ReadingOf(ring[i], look.sensor);
            const qreal x = Msecs(ring[i].time);
            if (r.celsius) {
                if (!inReading) readings.emplace_back();
                AppendPoint(readings.back(), {x, qreal(*r.celsius)});
                widen(*r.celsius);
                if (r.over) above[0].append({x, qreal(*r.celsius)});
            }
            inReading = r.celsius.has_value();
            if (r.limit) {
                if (!inLimit) limits.emplace_back();
                AppendPoint(limits.back(), {x, qreal(*r.limit)});
                widen(*r.limit);
            }
            inLimit = r.limit.has_value();
        }
        Fill(readingLines[s], readings, [&] {
            auto* line = new QLineSeries();
            line->setPen(QPen(look.colour, 2));
            return AddSeries(line, QString::fromUtf8(look.name));
        });
        Fill(limitLines[s], limits, [&] {
            auto* line = new QLineSeries();
            line->setPen(QPen(look.colour, 1, Qt::DashLine));
            return AddSeries(line, QStringLiteral("%1 limit").arg(look.name));
        });
    }
    if (above[0].isEmpty()) above.clear();
    Fill(aboveMarks, above, [&] {
        auto* marks = new QScatterSeries();
        marks->setColor(kAboveColour);
        marks->setBorderColor(kAboveColour);
        marks->setMarkerSize(5);
        return AddSeries(marks, QStringLiteral("above its limit"));
    });

    // The hour the ring holds, or as much of it as there is (a minute at
    // the least); kelvane-sim's faster clock fits its hour of polls in less.
    const qint64 newest = ring.Empty() ? QDateTime::currentMSecsSinceEpoch()
                                       : static_cast<qint64>(Msecs(ring.Newest().time));
    const qint64 oldest = ring.Empty() ? newest : static_cast<qint64>(Msecs(ring[0].time));
    const qint64 span = std::clamp<qint64>(newest - oldest, 60'000, 3'600'000);
    timeAxis->setFormat(span < 600'000 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(newest - span),
                       QDateTime::fromMSecsSinceEpoch(newest));
    // Whole fives, with room above and below.
    const int floor5 = static_cast<int>(std::floor((lowest - 5) / 5.0)) * 5;
    const int ceil5 = static_cast<int>(std::ceil((highest + 5) / 5.0)) * 5;
    if (celsiusAxis->min() != floor5 || celsiusAxis->max() != ceil5) {
        celsiusAxis->setRange(floor5, ceil5);
        const int ticks = (ceil5 - floor5) / 5 + 1;
        celsiusAxis->setTickCount(ticks <= 12 ? ticks : 7);
    }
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
            // The graph only while its tab is in front; the table's rows
            // and the summaries always.
            if (impl->view->isVisible()) {
                impl->Redraw();
            } else {
                impl->Summarise();
            }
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
        if (QWidget* monitor = owner ? winfw::WidgetOf(owner) : nullptr) impl.PlaceBeside(*monitor);
    }
    impl.window->show();
    impl.window->raise();
    impl.window->activateWindow();
}

}  // namespace kelvane::desktop
