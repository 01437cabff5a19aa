// A stand-in for the host's work-centre manager and its three services, answering by the same
// shapes as the host (docs/host.md) and recording every call with its arguments as sent; and a
// form that links to its broker with settable code pages, rights and pick phase.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/BrokerForm.h"
#include "data/Brokers.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/automation/AutoObject.h"
#include "rt/ui/Forms.h"

namespace kc::testing {

using rt::AnsiString;
using rt::Variant;

// One recorded call: the member and its arguments as they arrived.
struct Call {
    AnsiString Name;
    std::vector<Variant> Args;
};

// A dispatch object whose members are answered by functions set per test; unknown members
// raise as an automation server does. Property puts are recorded as "name=".
class TScriptedObject : public rt::IDispatch {
public:
    using Answer = std::function<Variant(std::vector<Variant>& args)>;

    Variant Invoke(std::string_view name, rt::DispatchKind kind,
                   std::vector<Variant>& args) override {
        const AnsiString key =
            rt::UpperCase(name) + (kind == rt::DispatchKind::PropertyPut ? "=" : "");
        Calls.push_back(
            {AnsiString(name) + (kind == rt::DispatchKind::PropertyPut ? "=" : ""), args});
        auto it = Answers.find(key);
        if (it == Answers.end())
            throw rt::EOleException("Unknown name: " + AnsiString(name), rt::DISP_E_UNKNOWNNAME);
        return it->second(args);
    }

    // Sets the answer of a member (a property put is "Name=").
    void On(std::string_view name, Answer answer) { Answers[rt::UpperCase(name)] = answer; }
    // The calls of one member, oldest first.
    std::vector<Call> CallsOf(std::string_view name) const {
        std::vector<Call> found;
        for (const Call& c : Calls)
            if (rt::SameText(c.Name, name))
                found.push_back(c);
        return found;
    }

    std::vector<Call> Calls;
    std::map<AnsiString, Answer> Answers;
};

// The manager and its services, each a scripted object the test can change.
struct TFakeHost {
    std::shared_ptr<TScriptedObject> manager = std::make_shared<TScriptedObject>();
    std::shared_ptr<TScriptedObject> validator = std::make_shared<TScriptedObject>();
    std::shared_ptr<TScriptedObject> f2Window = std::make_shared<TScriptedObject>();
    std::shared_ptr<TScriptedObject> counter = std::make_shared<TScriptedObject>();
    // Message templates by kind + code ("E000032"); GetMessage answers "" for others.
    std::map<AnsiString, AnsiString> messages{{"E000032", "%s"}, {"E000038", "Too few: %s"}};

    TFakeHost() {
        manager->On("Com_Validator", [this](auto&) { return Variant(rt::DispatchRef(validator)); });
        manager->On("Com_F2Window", [this](auto&) { return Variant(rt::DispatchRef(f2Window)); });
        manager->On("Com_Counter", [this](auto&) { return Variant(rt::DispatchRef(counter)); });
        manager->On("ProductID", [](auto&) { return Variant(3); });
        manager->On("GetMessage", [this](std::vector<Variant>& a) {
            auto it = messages.find(rt::VarToStr(a.at(0)) + rt::VarToStr(a.at(1)));
            return Variant(it == messages.end() ? AnsiString() : it->second);
        });
        validator->On("ProductID=", [](auto&) { return Variant(); });
        validator->On("BaseLimited=", [](auto&) { return Variant(); });
        // No program is known unless a test says so.
        validator->On("CheckValue", [](auto&) { return Variant(false); });
    }

    Variant Manager() const { return Variant(rt::DispatchRef(manager)); }
};

// A form that owns a broker and tells it its code pages, rights and pick phase. Its display
// conversion marks the text ("{text}") so a test sees which texts were converted.
class TBrokerTestForm : public rt::TForm, public IBrokerForm {
public:
    TBrokerTestForm() : rt::TForm(nullptr), broker(new TBrokers(this)) {
        SetCaption("Document types");
    }

    AnsiString InterfaceCodePage() const override { return uiCodePage; }
    AnsiString DatabaseCodePage() const override { return dbCodePage; }
    int DisplayConvertMode() const override { return convertMode; }
    AnsiString ToDisplayText(std::string_view text) const override {
        return markConversion ? "{" + AnsiString(text) + "}" : AnsiString(text);
    }
    unsigned DataRightsMask() const override { return dataRights; }
    void RestoreFocusAfterMessage() override { ++focusRestored; }
    TPickPhase PickPhase() const override { return phase; }
    void StorePickRequest(const Variant& request) override { storedRequest = request; }
    Variant PickAnswer() const override { return pickAnswer; }

    // Owned by the form, as every form's broker.
    TBrokers* broker;
    AnsiString uiCodePage = "936";
    AnsiString dbCodePage = "936";
    int convertMode = 0;
    bool markConversion = false;
    unsigned dataRights = 0;
    int focusRestored = 0;
    TPickPhase phase = TPickPhase::Idle;
    Variant storedRequest;
    Variant pickAnswer;
};

// The elements as texts.
inline std::vector<AnsiString> Texts(const Variant& list) {
    std::vector<AnsiString> texts;
    for (const Variant& v : rt::VarArrayItems(list))
        texts.push_back(rt::VarToStr(v));
    return texts;
}

} // namespace kc::testing
