#include "ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>

#include <ctime>

namespace reports {

namespace {

QString escaped(const std::string &text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

std::string printedAtText(platform::TimePoint when)
{
    const std::time_t seconds = platform::Clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%m/%d/%Y %H:%M:%S", &local);
    return buffer;
}

QString cell(const char *tag, const std::string &text, Align align, bool bold = false)
{
    QString content = escaped(text);
    if (bold)
        content = "<b>" + content + "</b>";
    return QString("<%1 align=\"%2\">%3</%1>").arg(tag, align == Align::Right ? "right" : "left", content);
}

} // namespace

std::string reportHtml(const ReportTable &table, const PageHeading &heading)
{
    QString html = "<html><body>";
    html += "<p style=\"font-size:14pt\"><b>" + escaped(heading.casinoName) + "</b></p>";
    html += "<p style=\"font-size:12pt\"><b>" + escaped(table.title) + "</b></p>";
    html += "<p>";
    if (!heading.location.empty())
        html += "Location: " + escaped(heading.location) + "<br>";
    if (!table.period.empty())
        html += "Period: " + escaped(table.period) + "<br>";
    html += "Printed: " + escaped(printedAtText(heading.printedAt)) + "</p>";
    html += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"0\"><thead><tr>";
    for (const auto &column : table.columns)
        html += cell("th", column.header, column.align);
    html += "</tr></thead>";
    for (const auto &row : table.rows) {
        html += "<tr>";
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            html += cell("td", i < row.size() ? row[i] : "", table.columns[i].align);
        html += "</tr>";
    }
    if (!table.totals.empty()) {
        html += "<tr>";
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            html += cell("td", i < table.totals.size() ? table.totals[i] : "", table.columns[i].align, true);
        html += "</tr>";
    }
    html += "</table>";
    if (table.rows.empty())
        html += "<p>No rows.</p>";
    html += "</body></html>";
    return html.toStdString();
}

std::string renderPdf(const ReportTable &table, const PageHeading &heading)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
        writer.setCreator("Keno");
        writer.setTitle(QString::fromStdString(table.title));

        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        const int footerHeight = writer.resolution() / 3;
        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        QFont font("DejaVu Sans");
        font.setPointSizeF(9);
        document.setDefaultFont(font);
        document.setHtml(QString::fromStdString(reportHtml(table, heading)));
        document.setPageSize(QSizeF(page.width(), page.height() - footerHeight));

        QPainter painter(&writer);
        painter.setFont(font);
        const int pages = document.pageCount();
        const qreal bodyHeight = page.height() - footerHeight;
        for (int index = 0; index < pages; ++index) {
            if (index > 0)
                writer.newPage();
            painter.save();
            painter.translate(0, -bodyHeight * index);
            document.drawContents(&painter, QRectF(0, bodyHeight * index, page.width(), bodyHeight));
            painter.restore();
            painter.drawText(QRectF(0, bodyHeight, page.width(), footerHeight), Qt::AlignRight | Qt::AlignBottom,
                             QString("Page %1 of %2").arg(index + 1).arg(pages));
        }
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace reports
