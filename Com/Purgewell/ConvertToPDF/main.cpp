// ConvertToPDF.bat <day's log .txt> <day's .pdf> [<location's .pdf>]
//
// Writes the closed day's transaction log as a PDF in a monospaced font, page after page, and
// puts the same PDF in place of the location's running one when it is named (the end of day names
// it; the command that makes a missing day's PDF later does not, since a later day's stands there). Started by the end of day, detached, after the day
// has been closed; it reports failures on stderr and in its exit code.
#include <Inkroll/LogOutput.h>

#include <component/ComError.h>
#include <spool/SiteFile.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <string>

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "ConvertToPDF: %s\n", qPrintable(text));
    return 1;
}

// The PDF is the day's transaction log in another form, so it is made as the daily transaction
// files are, with their rights (the site's group may read it, nobody else, whatever the umask). It
// is written whole under a temporary name and then put in place of an earlier file, which a reader
// never finds half replaced. Answers what went wrong, or nothing.
QString writeLogFile(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + ".part";
    QFile::remove(temporary); // a file made by the same routine appends to what it finds
    try {
        inkroll::AppendFile(temporary.toStdString()).append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const platform::ComError &error) {
        QFile::remove(temporary);
        return "cannot write " + path + ": " + QString::fromStdString(error.description());
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return "cannot write " + path;
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    // A PDF that reaches a file size limit fails as on a full disk, said on stderr and in the exit code.
    platform::takeFileSizeLimitAsFullDisk();
    // A server host has no display; the PDF needs none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3 && arguments.size() != 4)
        return fail("usage: ConvertToPDF.bat <log.txt> <day.pdf> [<location.pdf>]");
    const QString textPath = arguments.at(1);
    const QString pdfPath = arguments.at(2);
    QStringList outputs{pdfPath};
    if (arguments.size() == 4)
        outputs << arguments.at(3);

    QFile log(textPath);
    if (!log.open(QIODevice::ReadOnly))
        return fail("cannot read " + textPath);
    QStringList lines;
    for (const QByteArray &line : log.readAll().split('\n')) {
        QByteArray text = line;
        text.replace('\r', "");
        lines << QString::fromUtf8(text);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setResolution(300);
        writer.setTitle(textPath);
        QPainter painter;
        if (!painter.begin(&writer))
            return fail("cannot write " + pdfPath);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(9);
        painter.setFont(font);
        const int lineHeight = painter.fontMetrics().lineSpacing();
        const QRect page = painter.viewport();
        const int margin = 150; // half an inch at 300 dpi
        int y = margin + lineHeight;
        for (const QString &line : lines) {
            if (y > page.height() - margin) {
                writer.newPage();
                y = margin + lineHeight;
            }
            painter.drawText(margin, y, line);
            y += lineHeight;
        }
        painter.end();
    }

    for (const QString &path : outputs)
        if (const QString problem = writeLogFile(path, pdf); !problem.isEmpty())
            return fail(problem);
    return 0;
}
