#pragma once
// The windows without windows: console lines that press buttons, fill edit
// boxes, close windows and show their controls, with the rules the windows
// have (a disabled or hidden control, or one of a window that is not up, is
// not touched; while a modal window is up the main window takes no clicks).
#include <functional>
#include <string>
#include <vector>

#include "base/controls.h"

namespace kestora {

class App;

class Console {
public:
    explicit Console(App& app);

    // Carries out one line; returns what it prints (nothing, the controls
    // of a window, or "? <line>: <reason>"), each line ending in a newline.
    std::string execute(const std::string& line);

    // One control as the console sees it.
    struct Item {
        Control* control;
        std::function<void()> click;                     // buttons and check boxes
        std::function<bool(const std::string&)> set;     // edit boxes and lists
        std::function<std::string()> text;               // what "show" prints as its text
    };

private:
    struct Window {
        std::string name;
        WindowState* state;
        bool modal;
        std::vector<Item> items;
        std::function<void()> close;
    };

    std::string click(const std::string& name);
    std::string set(const std::string& name, const std::string& text);
    std::string close(const std::string& name);
    std::string show(const std::string& name);
    Window* window(const std::string& name);
    // The control in the modal window that is up, else in the main window.
    std::pair<Window*, Item*> find(const std::string& control);
    bool modalUp() const;

    App& app_;
    std::vector<Window> windows_;
    std::string line_;  // the line being carried out, for its "?" answer
};

}  // namespace kestora
