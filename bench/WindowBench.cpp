// The configuration window with long mapping lists: how long it takes to show, to scroll a page
// and to toggle a row. The rows are drawn, not built, so these should hardly grow with the list.
#include "BenchSupport.h"
#include "FakeDesktop.h"
#include "editor/MappingListView.h"
#include "editor/MappingRowDelegate.h"
#include "editor/ReorderableListView.h"
#include "editor/ShellActions.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <benchmark/benchmark.h>

#include <memory>

namespace velmora::bench {
namespace {

class NoShell : public ui::ShellActions {
public:
    void openDebug() override {}
    void updateStatusItemVisibility() override {}
    void quit() override {}
};

// The engine with `count` mappings and what the window needs besides.
struct WindowFixture {
    explicit WindowFixture(std::size_t count)
        : engine(count, false) {}

    std::unique_ptr<ui::MappingListView> makeView() {
        auto view = std::make_unique<ui::MappingListView>(
            engine.engine.store(), engine.engine.tapManager(), engine.session, engine.dispatch,
            engine.preferences, loginItem, engine.console, platform::BundleInfo{}, shell);
        view->resize(500, 400);
        return view;
    }

    // Runs the redraws the window queued and draws it.
    static void settle(QWidget& view) {
        QCoreApplication::processEvents();
        view.repaint();
    }

    EngineFixture engine;
    test::FakeLoginItem loginItem;
    NoShell shell;
};

// From nothing to a drawn window: the view is made, shown and painted.
void BM_ListWindowShow(benchmark::State& state) {
    WindowFixture fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<ui::MappingListView> view = fixture.makeView();
        view->show();
        WindowFixture::settle(*view);
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListWindowShow)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One page down and the rows it brings drawn, wrapping round at the end.
void BM_ListScrollPage(benchmark::State& state) {
    WindowFixture fixture(static_cast<std::size_t>(state.range(0)));
    const std::unique_ptr<ui::MappingListView> view = fixture.makeView();
    view->show();
    WindowFixture::settle(*view);
    QScrollBar* bar = view->listView()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        WindowFixture::settle(*view);
    }
}
BENCHMARK(BM_ListScrollPage)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A click on a row's checkbox until the row is drawn again: the store's toggle (with its save of
// the whole list) and the window's redraw.
void BM_ListToggleRow(benchmark::State& state) {
    WindowFixture fixture(static_cast<std::size_t>(state.range(0)));
    const std::unique_ptr<ui::MappingListView> view = fixture.makeView();
    view->show();
    WindowFixture::settle(*view);
    ui::ReorderableListView* list = view->listView();
    const QModelIndex first = list->model()->index(0, 0);
    const ui::MappingRowLayout row =
        view->rowDelegate()->layout(first, list->visualRect(first), *list->style());
    const QPoint checkbox = row.find(ui::RowPart::checkbox)->rect.center();
    for (auto _ : state) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, checkbox);
        WindowFixture::settle(*view);
        state.PauseTiming();
        fixture.engine.dispatch.drainAll(); // the Caps Lock refresh the edit queued
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListToggleRow)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
