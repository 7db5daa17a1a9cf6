#pragma once
// What the X server shows of a top-level window: the rectangle of the outermost window that holds it
// (the window manager's frame when one runs, else the window itself), read from the server once the
// toolkit's and the manager's size requests have settled, as the user sees the window, not as the
// toolkit last asked for it.

#include "tests/support/WxPump.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/gdicmn.h>
#include <wx/toplevel.h>

namespace wxtest {

// While it lives, an X error on the connection (a window that went between two requests of a look)
// is taken as "no answer" rather than reported; errors of other connections (the toolkit's) go to
// the handler that was there.
class XErrorsTaken {
public:
    explicit XErrorsTaken(Display* display) {
        XSync(display, False);
        own = display;
        failed = false;
        previous = XSetErrorHandler(Handle);
    }
    ~XErrorsTaken() {
        XSync(own, False);
        XSetErrorHandler(previous);
        own = nullptr;
    }
    XErrorsTaken(const XErrorsTaken&) = delete;
    XErrorsTaken& operator=(const XErrorsTaken&) = delete;

    // Whether a request so far failed; the replies still outstanding are waited for first.
    bool Failed() const {
        XSync(own, False);
        return failed;
    }

private:
    static int Handle(Display* display, XErrorEvent* error) {
        if (display == own) {
            failed = true;
            return 0;
        }
        return previous ? previous(display, error) : 0;
    }
    inline static Display* own = nullptr;
    inline static bool failed = false;
    inline static XErrorHandler previous = nullptr;
};

class ScreenFrames {
public:
    ScreenFrames() : display(XOpenDisplay(nullptr), XCloseDisplay) {}

    bool Open() const { return display != nullptr; }

    // The frame of the shown top-level window titled `title`; none when no such window is mapped,
    // or when a window went while the look walked the tree (the next look answers).
    std::optional<wxRect> Frame(const std::string& title) {
        if (!display)
            return std::nullopt;
        XErrorsTaken errors(display.get());
        const Window root = DefaultRootWindow(display.get());
        const Window client = FindTitled(root, title, 0);
        if (!client)
            return std::nullopt;
        const std::optional<Window> frame = TopFrame(client);
        if (!frame)
            return std::nullopt;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display.get(), *frame, &attributes) || attributes.map_state != IsViewable ||
            errors.Failed())
            return std::nullopt;
        return wxRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                      attributes.height + 2 * attributes.border_width);
    }

    // The frame once the toolkit has no size request of its window outstanding (the size it last
    // asked for is the frame's) and the frame has stayed the same through `looks` looks in a row,
    // the toolkit's events handled between them; none when the window is not shown within the
    // seconds.
    std::optional<wxRect> Settled(const wxTopLevelWindow* window, int looks = 10,
                                  int seconds = HangGuardSeconds) {
        const std::string title = window->GetTitle().utf8_string();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::optional<wxRect> last;
        int same = 0;
        while (std::chrono::steady_clock::now() < end) {
            Pump(4);
            const std::optional<wxRect> now = Frame(title);
            const bool answered = now && now->GetSize() == window->GetSize();
            same = answered && last && *now == *last ? same + 1 : 0;
            last = now;
            if (same >= looks)
                return last;
        }
        return std::nullopt;
    }

    // Where the shown top-level window titled `title` lies in the screen's stacking order: the place
    // of its frame among the root's children, higher above; none when it is not shown.
    std::optional<int> StackPlace(const std::string& title) {
        if (!display)
            return std::nullopt;
        XErrorsTaken errors(display.get());
        const Window root = DefaultRootWindow(display.get());
        const Window client = FindTitled(root, title, 0);
        if (!client)
            return std::nullopt;
        const std::optional<Window> frame = TopFrame(client);
        if (!frame)
            return std::nullopt;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display.get(), root, &rootReturn, &parent, &children, &count))
            return std::nullopt;
        std::optional<int> place;
        for (unsigned i = 0; i < count; ++i) // bottom first
            if (children[i] == *frame)
                place = static_cast<int>(i);
        if (children)
            XFree(children);
        if (errors.Failed())
            return std::nullopt;
        return place;
    }

    static std::string Text(const std::optional<wxRect>& r) {
        if (!r)
            return "not shown";
        return std::to_string(r->width) + "x" + std::to_string(r->height) + "+" + std::to_string(r->x) + "+" +
               std::to_string(r->y);
    }

private:
    // Up to the window that is a child of the root: the manager's frame, or the window itself.
    std::optional<Window> TopFrame(Window frame) {
        for (;;) {
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display.get(), frame, &rootReturn, &parent, &children, &count))
                return std::nullopt;
            if (children)
                XFree(children);
            if (!parent || parent == rootReturn)
                break;
            frame = parent;
        }
        return frame;
    }

    std::string Title(Window window) {
        const Atom netName = XInternAtom(display.get(), "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display.get(), "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display.get(), window, netName, 0, 1024, False, utf8, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            if (type == utf8 && format == 8)
                title.assign(reinterpret_cast<const char*>(data), items);
            XFree(data);
        }
        if (title.empty()) {
            char* name = nullptr;
            if (XFetchName(display.get(), window, &name) && name) {
                title = name;
                XFree(name);
            }
        }
        return title;
    }

    // The mapped window titled so at most three levels below `parent` (clients lie one level below
    // the root, or two inside a manager's frame).
    Window FindTitled(Window parent, const std::string& title, int depth) {
        Window rootReturn = 0, parentReturn = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display.get(), parent, &rootReturn, &parentReturn, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = count; i-- > 0 && !found;) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display.get(), children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            if (Title(children[i]) == title)
                found = children[i];
            else if (depth < 3)
                found = FindTitled(children[i], title, depth + 1);
        }
        if (children)
            XFree(children);
        return found;
    }

    std::unique_ptr<Display, int (*)(Display*)> display;
};

} // namespace wxtest
