#pragma once

#include <QString>

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::settings {
struct TParams;
}

namespace quillmark::panels {

enum class HostId { X, Y };   // TFormX, TFormY

// What a panel may ask of the main window. A panel never switches the left column from inside
// its own event (it would free itself while running): it defers a page or command, which the
// main window runs 100 ms later.
class ShellServices
{
public:
    virtual ~ShellServices() = default;

    virtual settings::TParams& params() = 0;
    // The design of the active document window, or nullptr.
    virtual document::itemList_t* activeDesign() = 0;
    virtual void repaintActiveDesign() = 0;
    // Runs a page code or command through the deferred-command timer.
    virtual void deferCommand(int code) = 0;
    // Returns the next-action buttons and tool-strip buttons to their plain look in 5 s.
    virtual void restartPlainLookTimer() = 0;
    virtual void showHost(HostId host, int code, int value, const QString& text) = 0;
};

} // namespace quillmark::panels
