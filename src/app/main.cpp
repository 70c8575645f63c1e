// The program's entry point: the application and its translations, the
// start-up sequence, the login and the main loop.

#include "common/local_settings.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "documents/default_templates.h"
#include "maintenance/archive_actions.h"
#include "maintenance/demo_database.h"
#include "maintenance/tsr_arhiv.h"
#include "platform/message_prompt.h"
#include "platform/single_instance.h"
#include "shell/login.h"
#include "shell/own_firm.h"
#include "shell/startup.h"
#include "shell/tsr_main.h"
#include "shell/tsr_pass.h"
#include "shell/tsr_splash.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

using namespace morlenta;

namespace {

constexpr double kVersion = MORLENTA_VERSION;

// The database under the program's writable data folder; the demo shop and the templates folder
// are placed beside it.
QString defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/DataBase/Morlenta.sv");
}

// The translator is owned by the application and is installed only when the qtbase file for
// Bulgarian loads.
void loadTranslations(QApplication &app)
{
    // Qt's own Bulgarian texts: "Да", "Не", "Отказ", the file and print dialogs.
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
}

// "--demo [orders]": the demo shop beside the default database, made on
// first use with a progress window. False when the program must end.
bool prepareDemo(const maintenance::DemoRequest &request, Prompt &prompt)
{
    // A bad demo request is shown to the clerk and the program ends.
    if (!request.error.isEmpty()) {
        prompt.error(request.error);
        return false;
    }
    const QString path = maintenance::demoDatabasePath(defaultDatabasePath());
    // An existing demo shop is reused as it is; neither it nor its templates are made again.
    if (QFileInfo::exists(path))
        return true;
    QProgressDialog progress(
        QStringLiteral("Създаване на демонстрационна база данни с %1 поръчки ...").arg(request.orders),
        QStringLiteral("Отказ"), 0, request.orders);
    progress.setWindowTitle(QStringLiteral("Демонстрационна база данни"));
    // Zero delay shows the progress window at once rather than after Qt's usual wait.
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::ApplicationModal);
    maintenance::DemoOptions options;
    options.orders = request.orders;
    try {
        // processEvents keeps the window drawn and lets a click on Отказ be seen; returning false
        // then stops the creation, and a false result ends the program.
        const bool made = maintenance::createDemoDatabase(path, options, [&](int done, int) {
            progress.setValue(done);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
        if (!made)
            return false;
    } catch (const data::DbError &e) {
        prompt.error(QStringLiteral("Демонстрационната база данни не може да бъде създадена:\n") +
                     e.message());
        return false;
    }
    // Default templates go into the demo's folder only when the shop was just made.
    documents::installDefaultTemplates(QFileInfo(path).absolutePath());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(help);
    QApplication::setOrganizationName(QStringLiteral("Dravik"));
    QApplication::setApplicationName(QStringLiteral("Morlenta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Сервизи"));
    // The menu entry (morlenta.desktop): desktops give its icon to the windows.
    QApplication::setDesktopFileName(QStringLiteral("morlenta"));
    QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    loadTranslations(app);

    MessagePrompt prompt;
    // A second start on the same computer only says so and ends with 0.
    SingleInstance instance;
    if (!instance.isFirst()) {
        prompt.info(QStringLiteral("Програмата вече е стартирана на този компютър."));
        return 0;
    }

    shell::TsrSplash splash;

    // The demo runs with settings of its own: the shop's "BaseFile" and
    // automatic archive stay as they are.
    const maintenance::DemoRequest demo = maintenance::demoRequest(QCoreApplication::arguments());
    if (demo.wanted && !prepareDemo(demo, prompt))
        return 0;
    // The demo gets a settings file of its own beside the default database, so the shop's real
    // settings are untouched; the lambdas below reach it through the reference.
    std::unique_ptr<LocalSettings> ownSettings =
        demo.wanted ? std::make_unique<LocalSettings>(maintenance::demoSettingsPath(defaultDatabasePath()))
                    : std::make_unique<LocalSettings>();
    LocalSettings &settings = *ownSettings;
    if (demo.wanted) {
        settings.setValue(QLatin1String(Local::BaseFile),
                          maintenance::demoDatabasePath(defaultDatabasePath()));
        settings.setValue(QLatin1String(Local::AutoArchive), false);
    }
    shell::StartupOptions options;
    options.programDir = QCoreApplication::applicationDirPath();
    options.defaultDatabasePath = defaultDatabasePath();
    options.version = kVersion;
    options.today = QDate::currentDate();
    options.showSplash = [&](bool visible) { splash.pause(!visible); };
    options.advance = [&] { splash.advance(10); };
    // The file dialog opens in the folder of the database currently set.
    options.chooseDatabaseFile = [&] {
        const QString start = QFileInfo(settings.text(QLatin1String(Local::BaseFile))).absolutePath();
        return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Изберете базата данни"), start,
                                            QStringLiteral("База данни (*.sv);;Всички файлове (*)"));
    };
    const QString dataFolder = QFileInfo(defaultDatabasePath()).absolutePath();
    const QString archiveFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    options.startupRestore = [&] {
        maintenance::TsrArhiv w(QStringLiteral("Възстановяване на базите данни от архив"));
        maintenance::ArchiveActions actions(prompt, settings, w.ui(), archiveFolder);
        const QString location = settings.text(QLatin1String(Local::BaseFile));
        w.show();
        actions.startupRestore(location, maintenance::templatesFolderFor(location, dataFolder));
    };
    // A failed start-up ends with 1, before any login.
    shell::StartupResult started = shell::runStartup(prompt, settings, options);
    if (!started)
        return 1;
    splash.hide();

    shell::Login login(*started.db, prompt, settings);
    shell::TsrPass pass(login);
    // For bench/startup_bench: tell when the login window is up and end there.
    if (qEnvironmentVariableIsSet("MORLENTA_EXIT_AT_LOGIN"))
        QTimer::singleShot(0, &pass, [&pass] {
            std::fputs("login window shown\n", stdout);
            std::fflush(stdout);
            pass.reject();
        });
    if (pass.exec() != QDialog::Accepted)
        return 0;

    // The session keeps plain pointers into started, so they must be cleared whenever started is
    // replaced.
    Session session;
    session.db = started.db.get();
    session.prompt = &prompt;
    session.settings = &settings;
    session.prefs = started.prefs.get();
    session.clerkId = login.clerk().id;
    session.clerkName = login.clerk().name;
    session.rights = login.clerk().rights;
    session.pcId = computerId();
    session.printFooter = QStringLiteral("Отпечатано с програмата за сервизи Morlenta");

    shell::TsrMain window(session, kVersion);
    if (demo.wanted) {
        QString shop = shell::loadOwnFirm(*started.db).name.trimmed();
        if (shop.isEmpty())
            shop = QStringLiteral("Демонстрационен сервиз");
        window.showShopInCaption(shop + QStringLiteral(" (демонстрация)"));
    }
    // From here on, messages open over the main window.
    prompt.setParent(&window);
    window.serverTemplatesFolder = dataFolder;
    window.archiveDefaultFolder = archiveFolder;
    if (demo.wanted)
        window.acceptedDatabaseNames
            << QFileInfo(maintenance::demoDatabasePath(defaultDatabasePath())).fileName();
    // Start-up runs repeated from the main window no longer drive the splash, which is already
    // hidden.
    options.showSplash = {};
    options.advance = {};
    // The session's pointers are nulled before started is reset, since the reset frees the
    // database and preferences they point to; the work then runs with the database closed.
    window.withDatabaseClosed = [&](const std::function<void()> &work) {
        session.db = nullptr;
        session.prefs = nullptr;
        started = shell::StartupResult();
        work();
        // The start-up sequence again, on the database as the work left it.
        started = shell::runStartup(prompt, settings, options);
        // If the database no longer starts, the window is marked for exit and closed.
        if (!started) {
            window.chkExit = true;
            window.close();
            return;
        }
        session.db = started.db.get();
        session.prefs = started.prefs.get();
    };
    window.show();
    // Queued, so formShow runs only after the event loop starts and the window is up.
    QTimer::singleShot(0, &window, [&window] { window.formShow(); });
    return app.exec();
}
