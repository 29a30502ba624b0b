#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace platform {

// The previous-instance test: a lock file in the runtime folder ($XDG_RUNTIME_DIR, else
// the user's session runtime folder /run/user/<uid> when there is one, else the temporary
// folder). The first process that acquires the lock is "the" instance
// for as long as it runs; a lock left by a process that died is taken over.
class SingleInstance {
  public:
    // name: the lock's name, e.g. the program name; folder: where the lock lives
    // (empty: the runtime folder).
    explicit SingleInstance(const QString& name, const QString& folder = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Outcome {
        Acquired,       // this process is the running instance
        HeldByAnother,  // another live process holds the lock
        Failed,         // the lock cannot be taken for another reason (errorText() says why)
    };
    // Tries to become the running instance; returns at once, but a lock file without lock
    // information (another process writing it just now, or a start killed before it wrote
    // it) and an empty takeover marker that an ended start left beside a dead owner's lock
    // are given a few seconds to come of age and be removed.
    Outcome acquire();
    // acquire() == Outcome::Acquired.
    bool tryAcquire();
    // True after a successful tryAcquire, until release or destruction.
    bool acquired() const;
    void release();
    // Why the last acquire() failed (empty unless it returned Outcome::Failed).
    const QString& errorText() const { return error_; }

    const QString& lockPath() const { return lockPath_; }
    // sessionFolders: where the sessions' runtime folders lie, one per user id.
    static QString runtimeFolder(const QString& sessionFolders = QStringLiteral("/run/user"));

  private:
    QString lockPath_;
    QString folder_;
    bool folderCreated_ = false;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace platform
