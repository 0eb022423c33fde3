#include "game/core/LockedAppend.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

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

template <typename Call> auto retryInterrupted(Call call) {
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

namespace LockedAppend {

bool makeFolders(const QByteArray& folder) {
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        // A folder that is there already is fine, also where its parent is not writable (mkdir
        // then says EACCES rather than EEXIST).
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            struct stat there {};
            if (::stat(part.constData(), &there) != 0 || !S_ISDIR(there.st_mode)) {
                errno = error;
                return false;
            }
        }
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

QString append(const QString& path, std::size_t headBytes,
               const std::function<std::string(const Before&)>& text) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!makeFolders(QFile::encodeName(folder)))
        return failure(QStringLiteral("cannot create the folder"), folder, errno);

    const QByteArray name = QFile::encodeName(path);
    const Descriptor file(retryInterrupted(
        [&] { return ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644); }));
    if (file.get() < 0)
        return failure(QStringLiteral("cannot open"), path, errno);

    // Under the lock no other writer appends, so what the file holds now decides what goes
    // first: the header into an empty file, a line end after a last line cut short.
    if (retryInterrupted([&] { return ::flock(file.get(), LOCK_EX); }) != 0)
        return failure(QStringLiteral("cannot lock"), path, errno);
    struct stat stat {};
    if (::fstat(file.get(), &stat) != 0)
        return failure(QStringLiteral("cannot read the size of"), path, errno);
    Before before;
    before.empty = stat.st_size == 0;
    before.regular = S_ISREG(stat.st_mode);
    bool cutShort = false;
    if (!before.empty && before.regular) {
        before.head.resize(headBytes);
        const auto readHead = [&] {
            return ::pread(file.get(), before.head.data(), before.head.size(), 0);
        };
        const ssize_t got = headBytes > 0 ? retryInterrupted(readHead) : 0;
        before.head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        char last = '\n';
        const auto readLast = [&] { return ::pread(file.get(), &last, 1, stat.st_size - 1); };
        cutShort = retryInterrupted(readLast) == 1 && last != '\n';
    }
    const std::string body = text(before);
    std::string out;
    out.reserve(body.size() + 1);
    if (cutShort)
        out.push_back('\n');
    out.append(body);

    // One write of the whole text. A short one (the disk filled up midway) is taken back.
    const ssize_t written =
        retryInterrupted([&] { return ::write(file.get(), out.data(), out.size()); });
    if (written != static_cast<ssize_t>(out.size())) {
        const int error = written < 0 ? errno : ENOSPC;
        const bool takenBack =
            written <= 0 || !before.regular || ::ftruncate(file.get(), stat.st_size) == 0;
        return failure(takenBack ? QStringLiteral("cannot write to")
                                 : QStringLiteral("half a line left in"),
                       path, error);
    }
    // Devices and pipes have nothing to make durable; they say so with EINVAL.
    if (::fsync(file.get()) != 0 && !(errno == EINVAL && !before.regular))
        return failure(QStringLiteral("cannot save"), path, errno);
    if (before.empty && before.regular) {
        // A new file: its name is durable once the folder is.
        const Descriptor dir(
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            (void)::fsync(dir.get());
    }
    return {};
}

} // namespace LockedAppend
