// A till that pays one order through the fiscal device and is killed by the
// test while the device prints: the program that dies between the receipt
// and the commit.
//
//   fiscal_pay_worker LOCATION SETTINGS ORDER AMOUNT
//
// SETTINGS is this computer's settings file (the device); it prints "paid"
// if it ever gets that far.

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "orders/order_settlement.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

using namespace morlenta;

namespace {

class SilentPrompt final : public Prompt {
public:
    void show(const QString &, const QString &, PromptIcon) override {}
    PromptAnswer ask(const QString &, const QString &, PromptIcon, PromptButtons) override
    {
        return PromptAnswer::Yes;
    }
    PromptAnswer askProposing(const QString &, const QString &, PromptIcon, PromptButtons,
                              PromptAnswer) override
    {
        return PromptAnswer::Yes;
    }
    void waitMessage(const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: fiscal_pay_worker LOCATION SETTINGS ORDER AMOUNT\n");
        return 2;
    }
    try {
        std::unique_ptr<data::Database> db = data::Database::open(QString::fromLocal8Bit(argv[1]));
        LocalSettings settings(QString::fromLocal8Bit(argv[2]));
        SilentPrompt prompt;
        Session session;
        session.db = db.get();
        session.prompt = &prompt;
        session.settings = &settings;
        session.clerkId = 1;
        session.rights = QString(60, QLatin1Char('1'));
        session.pcId = QStringLiteral("КАСА-1");
        orders::PaymentInput in;
        in.idPor = QString::fromLocal8Bit(argv[3]).toLongLong();
        in.clerkId = 1;
        in.userId = 1;
        in.amounts.trudClient = QString::fromLocal8Bit(argv[4]).toDouble();
        in.amounts.suma = in.amounts.trudClient;
        in.clientName = QStringLiteral("Иван");
        in.today = QDate::currentDate();
        in.now = QTime::currentTime();
        std::printf("ready\n");
        std::fflush(stdout);
        orders::payOrder(session, in);
        std::printf("paid\n");
        std::fflush(stdout);
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
