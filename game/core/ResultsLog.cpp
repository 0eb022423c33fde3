/*
 * Writes the results log and keeps replay files beside it. append hands LockedAppend a function
 * that chooses the header and the columns from the file's first bytes while the lock is held.
 * keepReplay claims an unused name with O_EXCL, then writes and syncs the file, removing it again
 * if either step fails. Both create missing folders through makeFolders and report each failure as
 * one line built by failure.
 */
#include "game/core/ResultsLog.h"

#include "common/ResultsLogFormat.h"
#include "common/ScoreCode.h"
#include "game/core/LockedAppend.h"
#include "model/Replay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Builds one line: what failed, the path, then the system's text for the error number.
QString failure(const QString& what, const QString& path, int error) {
    return QStringLiteral("%1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

// Repeats a call only when a signal interrupted it; any other result, success or failure, is
// returned as it is.
template <typename Call> auto retryInterrupted(Call call) {
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

QString ResultsLog::defaultPath() {
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    const QString base = !dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)
                             ? dataHome
                             : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/sinkwin/results.csv"));
}

ResultsLog::ResultsLog(QString path) : m_path(std::move(path)) {}

QString ResultsLog::append(int level, int score, int erased, const QDateTime& ended,
                           const QString& replay) const {
    // old is the header of logs without the replay column. Asking for exactly its length in bytes
    // lets the lambda compare the file's start with it.
    const std::string_view old = ResultsLogFormat::kHeaderWithoutReplay;
    return LockedAppend::append(m_path, old.size(), [&](const LockedAppend::Before& before) {
        // A log begun before replays were kept keeps its columns.
        const bool withReplay = before.empty || before.head != old;
        // The header goes in only when the file was empty under the lock, so two instances racing
        // on a new file still write it once.
        return std::string(before.empty ? ResultsLogFormat::kHeader : std::string_view()) +
               ResultsLogFormat::line(level, score, erased, ScoreCode(level, score, erased), ended,
                                      withReplay, replay.toStdString());
    });
}

QString ResultsLog::replayFolder() const {
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/replays");
}

QString ResultsLog::keepReplay(const QByteArray& bytes, const QDateTime& ended,
                               const QString& code, QString& name) const {
    const QString folder = replayFolder();
    if (!LockedAppend::makeFolders(QFile::encodeName(folder)))
        return failure(QStringLiteral("cannot create the folder"), folder, errno);
    const QString stem = ended.toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'-' + code;
    // A second game ending in the same second with the same code gets a number of its own.
    for (int n = 1; n <= 100; ++n) {
        name = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) +
               QLatin1String(ReplayFormat::kSuffix);
        const QString path = folder + u'/' + name;
        const QByteArray encoded = QFile::encodeName(path);
        const Descriptor file(retryInterrupted([&] {
            return ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        }));
        // EEXIST only means the name is taken, so the next number is tried; any other open failure
        // ends the search.
        if (file.get() < 0 && errno == EEXIST)
            continue;
        if (file.get() < 0)
            return failure(QStringLiteral("cannot create"), path, errno);
        const ssize_t written = retryInterrupted(
            [&] { return ::write(file.get(), bytes.constData(), static_cast<size_t>(bytes.size())); });
        // A short write or a failed fsync removes the file and clears name, so neither a partial
        // replay nor its name is left behind.
        if (written != bytes.size() || ::fsync(file.get()) != 0) {
            // A short write that set no errno of its own is reported as ENOSPC. A complete write
            // whose sync failed reports the errno from fsync.
            const int error = written < 0 || written == bytes.size() ? errno : ENOSPC;
            ::unlink(encoded.constData());
            name.clear();
            return failure(QStringLiteral("cannot write"), path, error);
        }
        // Syncing the folder makes the new name durable. A failure here is ignored, because the
        // bytes themselves are already synced.
        const Descriptor dir(
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            (void)::fsync(dir.get());
        return {};
    }
    // After 100 taken names the search gives up, with name empty.
    name.clear();
    return failure(QStringLiteral("cannot find a free name in"), folder, EEXIST);
}
