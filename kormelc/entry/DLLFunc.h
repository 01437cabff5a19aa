#pragma once
// The module library's export and its class registration. The library's start-up (KormelC.cpp)
// fills the two registration variables in a fixed order when the library is loaded: first the
// controller class, then the module's form class.

#include <memory>

#include "entry/DLLBaseCtrller.h"
#include "rt/TypInfo.h"

namespace kc {

// A controller class as a value: its class information and its constructor.
struct TDLLControllerClass {
    const rt::TClassInfo& (*ClassInfo)();
    TDLLBaseController* (*Create)();
};

// The controller class GetController instantiates; nullptr until registered.
extern constinit const TDLLControllerClass* DLLControllerClass;
// The form class the controller creates (a TfrmRadical descendant); nullptr until registered.
extern constinit const rt::TClassInfo* frmRadicalClass;

// The controller class of T, for DLLControllerClass.
template <class T> const TDLLControllerClass& ControllerClassOf() {
    static constexpr TDLLControllerClass cls{
        &T::StaticClass, []() -> TDLLBaseController* { return std::make_unique<T>().release(); }};
    return cls;
}

// Runs the library's unit initialisations in order, once however often it is called.
void InitializeKormelC();
// Runs the finalisations in reverse order when InitializeKormelC was called as often.
void FinalizeKormelC();

} // namespace kc

// The library's only export: a new controller of DLLControllerClass, owned by the caller.
extern "C" kc::TDLLBaseController* GetController();
