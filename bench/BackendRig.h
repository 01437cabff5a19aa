// A benchmark's rig per store backend, built on first use: the SQLite store in /tmp, and
// PostgreSQL when KORMEL_BENCH_PG holds a libpq connection string. A rig that cannot be built
// keeps the reason, and each benchmark that needs it is skipped with that reason.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "SyntheticStore.h"
#include "kormel/store/StoreConfig.h"

namespace kormel::bench {

template <typename Rig> struct RigSlot {
    std::unique_ptr<Rig> rig;
    std::string error;
};

template <typename Rig> RigSlot<Rig> makeRigSlot(store::StoreConfig config) {
    RigSlot<Rig> slot;
    try {
        slot.rig = std::make_unique<Rig>(std::move(config));
    } catch (const std::exception& e) {
        slot.error = e.what();
    }
    return slot;
}

// The synthetic SQLite store's configuration (its folder made).
inline store::StoreConfig sqliteBenchConfig() {
    store::StoreConfig config;
    config.backend = store::Backend::Sqlite;
    config.folder = kSyntheticSqliteFolder;
    std::filesystem::create_directories(config.folder);
    return config;
}

template <typename Rig> RigSlot<Rig> makeSqliteRigSlot() {
    return makeRigSlot<Rig>(sqliteBenchConfig());
}

template <typename Rig> RigSlot<Rig> makePostgresRigSlot() {
    const char* connection = std::getenv("KORMEL_BENCH_PG");
    if (connection == nullptr || *connection == '\0') {
        RigSlot<Rig> none;
        none.error = "KORMEL_BENCH_PG is not set";
        return none;
    }
    store::StoreConfig config;
    config.backend = store::Backend::Postgres;
    config.connection = connection;
    return makeRigSlot<Rig>(std::move(config));
}

// The process's rig of each backend, built on first use.
template <typename Rig> RigSlot<Rig>& sharedSqliteRig() {
    static RigSlot<Rig> slot = makeSqliteRigSlot<Rig>();
    return slot;
}

template <typename Rig> RigSlot<Rig>& sharedPostgresRig() {
    static RigSlot<Rig> slot = makePostgresRigSlot<Rig>();
    return slot;
}

template <typename Rig> Rig* rigOrSkip(benchmark::State& state, RigSlot<Rig>& slot) {
    if (!slot.rig)
        state.SkipWithError(slot.error.c_str());
    return slot.rig.get();
}

} // namespace kormel::bench
