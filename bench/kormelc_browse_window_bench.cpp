// Opening the module's window on the synthetic 100,000-row company until its browse grid has
// painted the first packet of rows, against a bare Qt window showing the same rows. One run:
//   BM_BareTableView         sqlite3 reads the first 40 AJSMB rows (by key) of the company's
//                            file into a QStandardItemModel; a QTableView shows and paints them
//   BM_ModuleWindow          the host's path: GetController, Initialize with the login
//                            parameters, SetOpenMode, SetVisible, the browse page to the front,
//                            the grid painted; the in-process application server on the same
//                            SQLite store. "x_bare" is its mean real time over the bare one's.
//   BM_ModuleWindowPageDown  from the open window, Page Down in the grid to row 4,000 and to
//                            the table's last row
//   BM_ModuleWindowLastCommand  the same with the Last command (Ctrl+E)
// Both windows have the same size with 18-pixel rows, so each paints its first 40 rows. The
// counters count the main provider's packet requests (AS_GetRecords on pvdMain) seen by a
// proxy around each in-process session: "packets", the rows they brought, and the largest
// request ("all" counts requests for every remaining row at once).
// The window is the form the module's controller creates (the label names its class); one
// without a browse grid (gdHead) cannot be measured.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../runtime/ui/src/ControlPeer.h"
#include "InProcessLauncher.h"
#include "SyntheticStore.h"
#include "entry/DLLFunc.h"
#include "entry/DLLMTCtrller.h"
#include "forms/RadicalCF.h"
#include "kc/testing/ServerScratch.h"
#include "kormel/app/Session.h"
#include "kormel/services/KormelServices.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/TestDriver.h"

namespace {

using namespace kormel;
using rt::Variant;

// The first packet, and the rows the bare window shows.
constexpr int kPacketRows = 40;
// Both windows; 18-pixel rows leave room for more than kPacketRows rows in either grid.
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 1000;
constexpr const char* kClientFolder = "/tmp/kormel-bench-window-client";

using Clock = std::chrono::steady_clock;

// The main provider's packet requests.
struct PacketLog {
    std::int64_t requests = 0;
    std::int64_t rows = 0;
    std::int64_t largest = 0;
    std::int64_t all = 0;

    void reset() { *this = PacketLog(); }
    void record(int asked, int delivered) {
        ++requests;
        rows += delivered;
        largest = std::max<std::int64_t>(largest, delivered);
        if (asked < 0)
            ++all;
    }
};

PacketLog packets;

// An in-process session that forwards every call and records pvdMain's packet requests.
class TCountingSession : public rt::IDispatch {
public:
    explicit TCountingSession(rt::DispatchRef inner) : m_inner(std::move(inner)) {}

    Variant Invoke(std::string_view name, rt::DispatchKind kind,
                   std::vector<Variant>& args) override {
        Variant result = m_inner->Invoke(name, kind, args);
        if (rt::SameText(name, "AS_GetRecords") && args.size() > 2 &&
            rt::SameText(rt::VarToStr(args[0]), "pvdMain"))
            packets.record(args[1].AsInteger(),
                           rt::VarIsEmptyOrNull(args[2]) ? 0 : args[2].AsInteger());
        return result;
    }

private:
    rt::DispatchRef m_inner;
};

// The validator as the host gives it: the server's services with the login's ProductID and
// BaseLimited properties, which the window sets when it connects.
class TBenchValidator : public rt::IDispatch {
public:
    explicit TBenchValidator(rt::DispatchRef services) : m_services(std::move(services)) {}

    Variant Invoke(std::string_view name, rt::DispatchKind kind,
                   std::vector<Variant>& args) override {
        Variant* property = rt::SameText(name, "ProductID")     ? &m_productID
                            : rt::SameText(name, "BaseLimited") ? &m_baseLimited
                                                                : nullptr;
        if (!property)
            return m_services->Invoke(name, kind, args);
        if (kind == rt::DispatchKind::PropertyPut && !args.empty())
            *property = args.back();
        return *property;
    }

private:
    rt::DispatchRef m_services;
    Variant m_productID;
    Variant m_baseLimited;
};

// The lookup window service: nothing in opening the window calls it.
class TNoService : public rt::TAutoObject<TNoService> {};

// The host's work-centre manager as far as opening a window needs it: the interface version,
// the server's services as validator and counter, messages from the server.
class TBenchManager : public rt::TAutoObject<TBenchManager> {
public:
    explicit TBenchManager(const store::StoreConfig& store)
        : m_services(rt::CreateAutoObject<services::TKormelServices>(store)),
          m_validator(rt::DispatchRef(std::make_shared<TBenchValidator>(m_services.AsDispatch()))),
          m_f2Window(rt::CreateAutoObject<TNoService>()) {
        method("DependencyVersion", &TBenchManager::DependencyVersion);
        method("Com_Validator", &TBenchManager::Validator);
        method("Com_Counter", &TBenchManager::Services);
        method("Com_F2Window", &TBenchManager::F2Window);
        method("GetMessage", &TBenchManager::GetMessage);
        property("ProductID", &TBenchManager::ProductID);
    }

    rt::Integer DependencyVersion() { return kc::ModuleInterfaceVersion; }
    Variant Services() { return m_services; }
    Variant Validator() { return m_validator; }
    Variant F2Window() { return m_f2Window; }
    rt::Integer ProductID() { return 3; }
    rt::AnsiString GetMessage(const rt::AnsiString& kind, const rt::AnsiString& code) {
        return rt::VarToStr(m_services.Call("GetMessage", kind, code, rt::AnsiString("936")));
    }

private:
    Variant m_services;
    Variant m_validator;
    Variant m_f2Window;
};

// Drops the offscreen platform's warning that it ignores size hints, printed for every window.
QtMessageHandler previousHandler = nullptr;

void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.contains(QLatin1String("propagateSizeHints")) && previousHandler)
        previousHandler(type, context, text);
}

// The grid's window-system widget.
QTableView* viewOf(rt::TControl* control) {
    control->PeerNeeded();
    return control->Peer() ? static_cast<QTableView*>(control->Peer()->NativeWidget()) : nullptr;
}

// Takes the part of the view its window shows, as painted: a paint still pending goes first,
// and the pixels come from the window system, not painted again (a widget's grab would paint
// all of it, the part its parents clip too). Answers whether the first kPacketRows rows lie
// inside that part.
bool paintedFirstPacket(QTableView& view) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QWidget& port = *view.viewport();
    const QRect shown = port.visibleRegion().boundingRect();
    if (shown.isEmpty() || !view.screen() || view.model()->rowCount() < kPacketRows)
        return false;
    const QPoint origin = port.mapTo(port.window(), shown.topLeft());
    const QPixmap image = view.screen()->grabWindow(port.window()->winId(), origin.x(), origin.y(),
                                                    shown.width(), shown.height());
    if (image.isNull())
        return false;
    const QRect last = view.visualRect(view.model()->index(kPacketRows - 1, 0));
    return last.isValid() && shown.contains(last);
}

// The store, the launcher files naming the in-process server, the counting sessions and the
// form class the controller creates.
struct Rig {
    Rig() {
        bench::startOffscreenApplication("kormelc_browse_window_bench");
        previousHandler = qInstallMessageHandler(quietOffscreen);

        store = bench::syntheticSqliteStore(companyFile);
        bench::writeInProcessLauncher(kClientFolder);

        rt::RegisterProgID(kc::testing::DemoServerName, [config = store] {
            app::SessionContext context;
            context.store = config;
            context.trusted = true;
            context.peer = "in-process";
            return rt::DispatchRef(std::make_shared<TCountingSession>(app::createSession(context)));
        });
        rt::RegisterProgID(kc::LookupServerProgID,
                           [] { return rt::DispatchRef(std::make_shared<app::TLookupServer>()); });
        manager = rt::CreateAutoObject<TBenchManager>(store);

        // The controller's own form, opened once before any timing.
        {
            Window first = open();
            label = first.form ? first.form->ClassName() : rt::AnsiString("no form");
            if (!first.grid)
                throw std::runtime_error(label + " has no browse grid (gdHead)");
        }
    }

    struct Window {
        std::unique_ptr<kc::TDLLBaseController> controller;
        kc::TfrmRadical* form = nullptr;
        rt::TDBGrid* grid = nullptr;
        QTableView* view = nullptr;

        Window() = default;
        Window(Window&&) = default;
        Window& operator=(Window&&) = default;
        ~Window() {
            if (controller)
                controller->CloseForm(1);
            controller.reset();
            rt::testdriver::ProcessMessages();
        }
        rt::TClientDataSet* data() const {
            return dynamic_cast<rt::TClientDataSet*>(grid->DataSource()->DataSet());
        }
    };

    // Seconds spent in each step of open(), summed over the calls.
    struct Steps {
        double initialize = 0; // GetController, Initialize (the form, its data, the first packet)
        double show = 0;       // SetOpenMode, SetVisible and the events that follow
        double paint = 0;      // the browse page to the front, the grid focused and painted
    };

    // Opens the window as the host opens a program, with its browse grid in front and painted.
    Window open(Steps* steps = nullptr) {
        Steps none;
        Steps& took = steps ? *steps : none;
        Clock::time_point mark = Clock::now();
        const auto lap = [&mark](double& step) {
            const Clock::time_point now = Clock::now();
            step += std::chrono::duration<double>(now - mark).count();
            mark = now;
        };
        Window w;
        w.controller.reset(GetController());
        w.controller->Manager = manager;
        const Variant params =
            rt::VarArrayOf({Variant(bench::kSyntheticUser), Variant(bench::kSyntheticCompany),
                            Variant(bench::kSyntheticCompany), Variant(0), Variant()});
        if (w.controller->Initialize(params) != 0)
            throw std::runtime_error("Initialize refused");
        lap(took.initialize);
        w.controller->SetOpenMode(0, 0xFF, Variant());
        w.form = dynamic_cast<kc::TDLLMTCtrller&>(*w.controller).Form;
        w.form->SetBounds(0, 0, kWindowWidth, kWindowHeight);
        w.controller->SetVisible(1);
        rt::testdriver::ProcessMessages();
        lap(took.show);
        w.grid = dynamic_cast<rt::TDBGrid*>(w.form->FindComponent("gdHead"));
        if (!w.grid)
            return w;
        for (rt::TWinControl* c = w.grid->Parent(); c; c = c->Parent())
            if (auto* page = dynamic_cast<rt::TTabSheet*>(c); page && page->PageControl())
                page->PageControl()->SetActivePage(page);
        rt::testdriver::Focus(w.grid);
        w.view = viewOf(w.grid);
        if (!w.view || !paintedFirstPacket(*w.view))
            throw std::runtime_error("the browse grid did not paint its first " +
                                     std::to_string(kPacketRows) + " rows");
        lap(took.paint);
        return w;
    }

    store::StoreConfig store;
    std::string companyFile;
    Variant manager;
    std::string label;
};

Rig& rig() {
    static Rig instance;
    return instance;
}

Rig* rigOrSkip(benchmark::State& state) {
    try {
        return &rig();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

// Mean real time per iteration of the bare window in this run (0 before it ran).
double bareSeconds = 0;

// A top-level window holding only a table view.
struct BareWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QStandardItemModel model;
    QTableView* view = nullptr;

    BareWindow() {
        auto* layout = new QVBoxLayout(window.get());
        view = new QTableView(window.get());
        layout->addWidget(view);
        view->verticalHeader()->setDefaultSectionSize(18);
        view->setModel(&model);
    }
};

// The first rows of the company's AJSMB by key, every column, as texts.
void readFirstRows(const std::string& file, QStandardItemModel& model) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file);
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, sqlite3_close);
    sqlite3_stmt* raw = nullptr;
    const std::string sql = "SELECT * FROM \"AJSMB\" ORDER BY \"MB001\", \"MB002\" LIMIT " +
                            std::to_string(kPacketRows);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    const int columns = sqlite3_column_count(raw);
    model.setColumnCount(columns);
    QStringList titles;
    for (int c = 0; c < columns; ++c)
        titles << QString::fromUtf8(sqlite3_column_name(raw, c));
    model.setHorizontalHeaderLabels(titles);
    int row = 0;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            model.setItem(row, c, new QStandardItem(text ? QString::fromUtf8(text) : QString()));
        }
        ++row;
    }
}

void BM_BareTableView(benchmark::State& state) {
    Rig* r = rigOrSkip(state);
    if (!r)
        return;
    double seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        BareWindow bare;
        readFirstRows(r->companyFile, bare.model);
        bare.window->setGeometry(0, 0, kWindowWidth, kWindowHeight);
        bare.window->show();
        QCoreApplication::processEvents();
        if (!paintedFirstPacket(*bare.view)) {
            state.SkipWithError("the bare view did not paint its first rows");
            break;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        bare.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        bareSeconds = seconds / static_cast<double>(state.iterations());
}

void BM_ModuleWindow(benchmark::State& state) {
    Rig* r = rigOrSkip(state);
    if (!r)
        return;
    state.SetLabel(r->label);
    double seconds = 0;
    PacketLog opened;
    Rig::Steps steps;
    for (auto _ : state) {
        packets.reset();
        const Clock::time_point start = Clock::now();
        std::unique_ptr<Rig::Window> w;
        try {
            w = std::make_unique<Rig::Window>(r->open(&steps));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        opened.requests += packets.requests;
        opened.rows += packets.rows;
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["packets"] = static_cast<double>(opened.requests) / n;
    state.counters["rows"] = static_cast<double>(opened.rows) / n;
    if (bareSeconds > 0)
        state.counters["x_bare"] = seconds / n / bareSeconds;
    state.counters["init_ms"] = steps.initialize * 1000 / n;
    state.counters["show_ms"] = steps.show * 1000 / n;
    state.counters["paint_ms"] = steps.paint * 1000 / n;
}

void setPacketCounters(benchmark::State& state, const Rig::Window& w) {
    state.counters["packets"] = static_cast<double>(packets.requests);
    state.counters["rows"] = static_cast<double>(packets.rows);
    state.counters["largest"] = static_cast<double>(packets.largest);
    state.counters["all"] = static_cast<double>(packets.all);
    state.counters["records"] = static_cast<double>(w.data()->RecordCount());
}

// Presses key in the open window's grid until row state.range(0) is current (the table's last
// row for the whole table), and counts the packet requests from the first packet on.
void scrollToRow(benchmark::State& state, rt::Word key, rt::TShiftState shift) {
    Rig* r = rigOrSkip(state);
    if (!r)
        return;
    state.SetLabel(r->label);
    const int target = static_cast<int>(state.range(0));
    // Two presses a packet at most (the Last command: to the last row, then the next packet).
    const std::int64_t maxPresses = 2 * target / kPacketRows + 10;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = std::make_unique<Rig::Window>(r->open());
        const Rig::Window& w = *opened;
        packets.reset();
        state.ResumeTiming();
        std::int64_t presses = 0;
        const auto arrived = [&] {
            rt::TClientDataSet* data = w.data();
            return data->RecNo() >= target || (data->Eof() && !data->HasMoreRows());
        };
        while (!arrived() && presses < maxPresses) {
            rt::testdriver::SendKeyTo(w.grid, key, shift);
            rt::testdriver::ProcessMessages();
            ++presses;
        }
        state.PauseTiming();
        state.counters["presses"] = static_cast<double>(presses);
        setPacketCounters(state, w);
        const bool reached = w.data()->RecNo() >= std::min<int>(target, bench::kSyntheticRows);
        opened.reset();
        if (!reached) {
            state.SkipWithError("the row was not reached");
            break;
        }
        state.ResumeTiming();
    }
}

// Page Down in the grid: at the end of the rows fetched, the data module fetches the next packet.
void BM_ModuleWindowPageDown(benchmark::State& state) {
    scrollToRow(state, rt::VK_NEXT, {});
}

// The Last command (Ctrl+E): to the last row fetched, and there, the next packet.
void BM_ModuleWindowLastCommand(benchmark::State& state) {
    scrollToRow(state, static_cast<rt::Word>('E'), rt::TShiftState{rt::ssCtrl});
}

BENCHMARK(BM_BareTableView)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModuleWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// To rows 4,000 and 20,000 (quicker readings) and to the table's last row.
void scrollTargets(benchmark::internal::Benchmark* b) {
    b->ArgName("row")->Arg(4000)->Arg(20000)->Arg(bench::kSyntheticRows);
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_ModuleWindowPageDown)->Apply(scrollTargets);
BENCHMARK(BM_ModuleWindowLastCommand)->Apply(scrollTargets);

} // namespace
