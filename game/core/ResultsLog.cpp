#include "game/core/ResultsLog.h"

#include "common/ResultsLogFormat.h"
#include "common/ScoreCode.h"
#include "model/Replay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor on every way out; closing also releases the lock.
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

QString failure(const QString& what, const QString& path, int error) {
    return QStringLiteral("%1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

// Makes the folder and any missing parents (mode 0700, as data folders of a user are). On
// failure errno says why.
bool makeFolders(const QByteArray& folder) {
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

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
    const QString base = !dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)
                             ? dataHome
                             : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/sinkwin/results.csv"));
}

ResultsLog::ResultsLog(QString path) : m_path(std::move(path)) {}

QString ResultsLog::append(int level, int score, int erased, const QDateTime& ended,
                           const QString& replay) const {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!makeFolders(QFile::encodeName(folder)))
        return failure(QStringLiteral("cannot create the folder"), folder, errno);

    const QByteArray name = QFile::encodeName(m_path);
    const Descriptor file(retryInterrupted(
        [&] { return ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644); }));
    if (file.get() < 0)
        return failure(QStringLiteral("cannot open"), m_path, errno);

    // Under the lock no other game appends, so what the file holds now decides what goes first:
    // the header into an empty file, a line end after a last line cut short (by a crash of
    // some other writer, or an edit by hand).
    if (retryInterrupted([&] { return ::flock(file.get(), LOCK_EX); }) != 0)
        return failure(QStringLiteral("cannot lock"), m_path, errno);
    struct stat before {};
    if (::fstat(file.get(), &before) != 0)
        return failure(QStringLiteral("cannot read the size of"), m_path, errno);
    const bool regular = S_ISREG(before.st_mode);
    std::string text;
    bool withReplay = true;
    if (before.st_size == 0) {
        text = ResultsLogFormat::kHeader;
    } else if (regular) {
        // A log begun before replays were kept keeps its columns.
        const std::string_view old = ResultsLogFormat::kHeaderWithoutReplay;
        std::string first(old.size(), '\0');
        const auto readFirst = [&] { return ::pread(file.get(), first.data(), first.size(), 0); };
        withReplay = !(retryInterrupted(readFirst) == static_cast<ssize_t>(first.size()) &&
                       first == old);
        char last = '\n';
        const auto read = [&] { return ::pread(file.get(), &last, 1, before.st_size - 1); };
        if (retryInterrupted(read) == 1 && last != '\n')
            text = "\n";
    }
    text += ResultsLogFormat::line(level, score, erased, ScoreCode(level, score, erased), ended,
                                   withReplay, replay.toStdString());

    // One write of the whole text. A short one (the disk filled up midway) is taken back, so
    // the file never ends in half a line.
    const ssize_t written =
        retryInterrupted([&] { return ::write(file.get(), text.data(), text.size()); });
    if (written != static_cast<ssize_t>(text.size())) {
        const int error = written < 0 ? errno : ENOSPC;
        const bool takenBack =
            written <= 0 || !regular || ::ftruncate(file.get(), before.st_size) == 0;
        return failure(takenBack ? QStringLiteral("cannot write to")
                                 : QStringLiteral("half a line left in"),
                       m_path, error);
    }
    // Devices and pipes have nothing to make durable; they say so with EINVAL.
    if (::fsync(file.get()) != 0 && !(errno == EINVAL && !regular))
        return failure(QStringLiteral("cannot save"), m_path, errno);
    if (before.st_size == 0 && regular) {
        // A new file: its name is durable once the folder is.
        const Descriptor dir(
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            (void)::fsync(dir.get());
    }
    return {};
}

QString ResultsLog::replayFolder() const {
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/replays");
}

QString ResultsLog::keepReplay(const QByteArray& bytes, const QDateTime& ended,
                               const QString& code, QString& name) const {
    const QString folder = replayFolder();
    if (!makeFolders(QFile::encodeName(folder)))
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
        if (file.get() < 0 && errno == EEXIST)
            continue;
        if (file.get() < 0)
            return failure(QStringLiteral("cannot create"), path, errno);
        const ssize_t written = retryInterrupted(
            [&] { return ::write(file.get(), bytes.constData(), static_cast<size_t>(bytes.size())); });
        if (written != bytes.size() || ::fsync(file.get()) != 0) {
            const int error = written < 0 || written == bytes.size() ? errno : ENOSPC;
            ::unlink(encoded.constData());
            name.clear();
            return failure(QStringLiteral("cannot write"), path, error);
        }
        const Descriptor dir(
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            (void)::fsync(dir.get());
        return {};
    }
    name.clear();
    return failure(QStringLiteral("cannot find a free name in"), folder, EEXIST);
}
