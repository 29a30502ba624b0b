#include "core/FileEncoding.h"

#include "core/AdvFunctions.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace core {

namespace {
const QString kModule = QStringLiteral("mdl_FileEncoding");
}

QString GetFileEncoding(const QString& path) {
    try {
        if (!platform::FileExists(path))
            throw platform::ComError(53, QStringLiteral("File not found"), path);
        const QByteArray head = platform::ReadFileHead(path, 2);
        if (head.size() < 2) return QStringLiteral("ascii");
        const auto b0 = static_cast<unsigned char>(head[0]);
        const auto b1 = static_cast<unsigned char>(head[1]);
        if (b0 == 0xFF && b1 == 0xFE) return QStringLiteral("unicode");
        if (b0 == 0xFE && b1 == 0xFF) return QStringLiteral("unicodeFEFF");
        if (b0 == 0xEF && b1 == 0xBB) return QStringLiteral("utf-8");
        return QStringLiteral("ascii");
    } catch (const std::exception& e) {
        ReportError(e, kModule, QStringLiteral("GetFileEncoding"), 20,
                    ErrorBox::CriticalSystemModal);
    }
    return QString();
}

std::optional<QString> ReadFile(const QString& path, const QString& charsetWithoutMark,
                                bool* failed) {
    if (failed) *failed = false;
    if (path.isEmpty()) return std::nullopt;
    int line = 10;
    try {
        const QString charset = GetFileEncoding(path);
        line = 20;
        const bool ascii = charset == QLatin1String("ascii");
        if (ascii && charsetWithoutMark.isEmpty() &&
            platform::TextCodec::keepsAscii(platform::TextCodec::ansiCharset())) {
            // A large ASCII file (a K-field file of megabytes) is widened as it is read.
            std::variant<QString, QByteArray> read = platform::ReadAllAscii(path);
            line = 30;
            if (QString* text = std::get_if<QString>(&read)) return std::move(*text);
            return platform::TextCodec::decodeAnsi(std::get<QByteArray>(read));
        }
        const QByteArray bytes = platform::ReadAllBytes(path);
        line = 30;
        if (ascii)
            return charsetWithoutMark.isEmpty()
                       ? platform::TextCodec::decodeAnsi(bytes)
                       : platform::TextCodec::decode(bytes, charsetWithoutMark);
        if (charset.isEmpty())
            throw platform::ComError(
                3001, QStringLiteral("Arguments are of the wrong type, are out of "
                                     "acceptable range, or are in conflict with one another."));
        line = 40;
        return platform::TextCodec::decodeReplacing(bytes, charset);
    } catch (const std::exception& e) {
        ReportError(e, kModule, QStringLiteral("ReadFile"), line, ErrorBox::CriticalSystemModal);
    }
    if (failed) *failed = true;
    return QString();
}

}  // namespace core
