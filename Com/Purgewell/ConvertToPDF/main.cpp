// ConvertToPDF.bat <day's log .txt> <day's .pdf> <location's .pdf>
//
// Writes the closed day's transaction log as a PDF in a monospaced font, page after page, and
// copies it over the location's running PDF. Started by the end of day, detached, after the day
// has been closed; it reports failures on stderr and in its exit code.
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

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "ConvertToPDF: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // A server host has no display; the PDF needs none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return fail("usage: ConvertToPDF.bat <log.txt> <day.pdf> <location.pdf>");
    const QString textPath = arguments.at(1);
    const QString pdfPath = arguments.at(2);
    const QString locationPdfPath = arguments.at(3);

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

    {
        QPdfWriter writer(pdfPath);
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

    QFile::remove(locationPdfPath);
    if (!QFile::copy(pdfPath, locationPdfPath))
        return fail("cannot copy to " + locationPdfPath);
    return 0;
}
