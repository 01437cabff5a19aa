// The library's start-up: unit initialisations in a fixed order, then the module's form class.
//
// C++ leaves the order of static initialisation across files open, so no registration relies
// on it: the variables start as constant nullptrs, class information is built on first use, and
// this file's one load-time function runs the steps below in sequence.

#include "entry/DLLFunc.h"
#include "entry/DLLMTCtrller.h"
#include "module/KormelCF.h"

namespace kc {

namespace {

int startupCount = 0;

} // namespace

void InitializeKormelC() {
    if (startupCount++ > 0)
        return;
    InitializeDLLMTCtrller();
    frmRadicalClass = &TfrmKormel::StaticClass();
}

void FinalizeKormelC() {
    if (startupCount == 0 || --startupCount > 0)
        return;
    frmRadicalClass = nullptr;
    FinalizeDLLMTCtrller();
}

namespace {

__attribute__((constructor)) void libraryStartup() {
    InitializeKormelC();
}

__attribute__((destructor)) void libraryShutdown() {
    FinalizeKormelC();
}

} // namespace

} // namespace kc
