#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWindow;

namespace quillmark::app {

// The application-wide keyboard routing: every key press and release is offered first to the
// picture editor while it is open, otherwise to the active document window; a key either of them
// uses goes no further. Keys meant for a dialog or for a text box the user is typing in are left
// alone.
class KeyRouter : public QObject
{
public:
    // `route` offers the key, with the window it arrived at, and says whether it was used.
    KeyRouter(std::function<bool(QWindow*, QKeyEvent&)> route, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QWindow*, QKeyEvent&)> m_route;
};

} // namespace quillmark::app
