#pragma once

// One running copy of the program per user on this computer.

#include <QString>

namespace morlenta {

class SingleInstance {
public:
    // `folder`: where the lock lives; the user's runtime folder by default.
    explicit SingleInstance(const QString &folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;
    // False when another copy already runs.
    bool isFirst() const { return first_; }

private:
    int fd_ = -1;
    bool first_ = false;
};

} // namespace morlenta
