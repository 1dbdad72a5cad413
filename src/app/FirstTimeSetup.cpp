// The first-time setup's timer, its panel, what completing it stores, and the registration retry.
#include "app/FirstTimeSetup.h"

#include "app/AppEnvironment.h"
#include "app/FileCommands.h"
#include "app/OneShotTimer.h"
#include "app/TForm1.h"
#include "app/TInstall.h"
#include "settings/StoredSettings.h"
#include "shell/HostCodes.h"

namespace quillmark::app {

using namespace quillmark::shell;

namespace {

// The delay before the setup panel is asked for, in milliseconds; start() runs this timer only
// when the setup was never completed.
constexpr int kFirstTimeSetupMs = 1000; // Timer6

} // namespace

FirstTimeSetup::FirstTimeSetup(TForm1& form, const AppEnvironment& environment)
    : QObject(&form), m_form(form), m_env(environment)
{
    Timer6 = oneShotTimer(this, "Timer6", kFirstTimeSetupMs);
    // On timeout the setup panel is asked for in host X, so it appears a moment after start-up
    // rather than during it.
    connect(Timer6, &QTimer::timeout, this,
            [this] { m_form.showHost(shell::HostId::X, kFirstTimeSetupCode, 0, QString()); });
    auto& hosted = panels::panelFactories().hosted;
    // Lets a host build the setup panel; the panel's Proceed hands the chosen unit to complete()
    // on the form's own FirstTimeSetup, and the dynamic_cast throws std::bad_cast when the shell
    // is not a TForm1.
    hosted[kFirstTimeSetupCode] = [](panels::ShellServices& shell, const panels::HostedPanelRequest&, QWidget* parent) {
        auto& form = dynamic_cast<TForm1&>(shell);
        return new TInstall([&form](std::int32_t unit) { form.firstTimeSetup().complete(unit); }, parent);
    };
}

void FirstTimeSetup::start()
{
    // The first run asks for the units before any design opens; a file-type registration that
    // failed last time is tried again.
    settings::TParams& params = m_form.params();
    if (params.setupdone)
        m_form.files().startNewDesignTimer();
    else
        Timer6->start();
    // ddeins holds the last failed registration step, so any positive value means the previous
    // registration did not fully succeed.
    if (params.ddeins > 0 && m_env.registerFileType)
        settings::storeRegistrationResult(params, *m_env.store, m_env.registerFileType());
}

void FirstTimeSetup::complete(std::int32_t unitCode)
{
    settings::TParams& params = m_form.params();
    params.setApplicationUnits(unitCode);
    const bool unitStored = settings::storeFirstTimeSetup(params, *m_env.store, unitCode);
    // Marked done even when storing the unit failed, so hidden() will not end the program.
    params.setupdone = 1;
    const std::int32_t registration = m_env.registerFileType ? m_env.registerFileType() : 0;
    // The registration's failed step wins; otherwise 1, the unit step, when storing the unit
    // failed. Example: registration 0 and unitStored false stores 1; registration 33 stores 33
    // either way.
    settings::storeRegistrationResult(params, *m_env.store, registration ? registration : (unitStored ? 0 : 1));
}

bool FirstTimeSetup::hidden(bool completed)
{
    if (completed) {
        // A completed setup starts the first new design, as start() does when the setup was
        // already done.
        m_form.files().startNewDesignTimer();
        return false;
    }
    // Left undone, the program ends only when the environment's quit flag is set.
    return !m_form.params().setupdone && m_env.quit;
}

} // namespace quillmark::app
