#pragma once

// Clearing chosen groups of the shop's data. An archive of the database is
// made first; then each ticked group is cleared in a transaction of its own,
// so a failure leaves that group and the groups after it as they were.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::shell {

inline constexpr int kClearGroups = 20;

// The caption of a group in the list of the settings window.
QString clearGroupCaption(int group);

// The ticked groups. Some groups take others with them: those are ticked
// and locked while a group that needs them is ticked.
class ClearSelection {
public:
    void set(int group, bool ticked);
    void setAll(bool ticked);
    bool ticked(int group) const;
    // Ticked because a ticked group needs it; it cannot be unticked then.
    bool locked(int group) const;
    bool any() const;
    QList<int> tickedGroups() const;

private:
    void applyLocks();
    std::array<bool, kClearGroups> own_{};    // ticked by the clerk
    std::array<bool, kClearGroups> locked_{}; // ticked by another group
};

// The question asked before anything is cleared; it says where the archive goes.
QString clearQuestion(const QString &archivePath);
QString clearCaption(); // "Изтриване на данни"
// The archive's file name, e.g. "Преди изтриване 2026-12-12 15.07.05.srz".
QString clearArchiveName(const class QDateTime &now);

struct ClearProgress {
    std::function<void(const QString &label)> label; // the step being cleared
    std::function<void(qint64 done, qint64 total)> rows;
};

struct ClearOutcome {
    bool ok = false;
    bool archived = false;
    int groupsCleared = 0;
    QString message; // what to tell the clerk when something failed
};

// Archives the database into `archivePath` (with the templates of
// `templatesFolder`), then clears the ticked groups in order. Nothing is
// cleared when the archive fails. Needs the right to restore from an archive,
// the one other action that replaces the shop's data.
ClearOutcome clearData(const Session &session, const ClearSelection &selection, const QString &archivePath,
                       const QString &templatesFolder, const ClearProgress &progress = {});

} // namespace morlenta::shell
