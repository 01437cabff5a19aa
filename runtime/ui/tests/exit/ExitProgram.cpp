// A small window program that ends the way a real one does (return from main, exit() or the
// main form's close), for the test that checks the process ends cleanly. Its first argument
// names how it ends; it prints "ending" just before.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "rt/ui/Forms.h"
#include "rt/ui/Messages.h"
#include "rt/ui/StdCtrls.h"

namespace {

// Starts the window system from a frame that is gone by the time the program ends, as the
// host does.
void start(int argc, char** argv) {
    rt::Application()->Initialize(argc, argv);
}

// A main form owned by Application with a focused edit, shown: the state a window program
// is in when it ends.
rt::TForm* showMainForm() {
    rt::TForm* form = nullptr;
    rt::Application()->CreateForm(form);
    form->SetCaption("Exit");
    auto* edit = new rt::TEdit(form);
    edit->SetParent(form);
    edit->SetText("text");
    form->Show();
    edit->SetFocus();
    rt::Application()->ProcessMessages();
    return form;
}

int ending(int code) {
    std::puts("ending");
    std::fflush(stdout);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string_view how = argc > 1 ? argv[1] : "";
    start(argc, argv);
    rt::TForm* form = showMainForm();
    if (how == "return")
        return ending(0);
    if (how == "exit")
        std::exit(ending(5));
    if (how == "run") {
        // The main form closes itself from the event loop, which ends Run.
        rt::PostMessage(form->Handle(), rt::WM_CLOSE, 0, 0);
        rt::Application()->Run();
        return ending(form->Visible() ? 1 : 0);
    }
    if (how == "more-forms") {
        // A form nobody owns, still shown, and one freed before the end.
        auto* loose = new rt::TForm(nullptr);
        loose->Show();
        {
            rt::TForm local(nullptr);
            local.Show();
            rt::Application()->ProcessMessages();
        }
        return ending(0);
    }
    std::fprintf(stderr, "unknown ending '%s'\n", argv[argc > 1 ? 1 : 0]);
    return 2;
}
