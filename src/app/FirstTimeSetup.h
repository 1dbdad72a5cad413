#pragma once

#include <QObject>

#include <cstdint>

class QTimer;

namespace quillmark::app {

struct AppEnvironment;
class TForm1;

// The first run: the measuring unit is asked for before any design opens, then the file type is
// registered; a registration that failed is tried again at every later start.
class FirstTimeSetup : public QObject
{
public:
    FirstTimeSetup(TForm1& form, const AppEnvironment& environment);

    // At start-up: the first new design, or the setup first when it was never completed.
    void start();
    // "Proceed" with a unit: stores it and registers the file type.
    void complete(std::int32_t unitCode);
    // Its host window was hidden. True when the program is to end: the setup was left undone.
    bool hidden(bool completed);

private:
    TForm1& m_form;
    const AppEnvironment& m_env;
    QTimer* Timer6 = nullptr;
};

} // namespace quillmark::app
