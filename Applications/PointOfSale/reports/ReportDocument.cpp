#include "ReportDocument.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <algorithm>
#include <ctime>

namespace reports {

namespace {

QFont makeFont(double points, bool bold = false)
{
    QFont font("DejaVu Sans");
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The page is drawn line by line rather than laid out as a rich-text table: a day's log runs to
// thousands of rows, and a table layout of that size takes seconds.
class PageWriter {
public:
    PageWriter(QPdfWriter &writer, const ReportTable &table, const PageHeading &heading)
        : m_writer(writer)
        , m_table(table)
        , m_heading(heading)
        , m_page(writer.pageLayout().paintRectPixels(writer.resolution()))
        , m_body(makeFont(9))
        , m_bold(makeFont(9, true))
        , m_lineHeight(QFontMetricsF(m_body, &writer).height() * 1.25)
        , m_footerHeight(m_lineHeight * 2)
    {
        m_headingLines = {{heading.casinoName, makeFont(14, true)}, {table.title, makeFont(12, true)}};
        if (!heading.location.empty())
            m_headingLines.push_back({"Location: " + heading.location, m_body});
        if (!table.period.empty())
            m_headingLines.push_back({"Period: " + table.period, m_body});
        m_headingLines.push_back({"Printed: " + localTimeText(heading.printedAt, "%m/%d/%Y %H:%M:%S"), m_body});
        measureColumns();
    }

    void draw()
    {
        std::vector<const std::vector<std::string> *> lines;
        for (const auto &row : m_table.rows)
            lines.push_back(&row);
        if (!m_table.totals.empty())
            lines.push_back(&m_table.totals);

        const qreal bodyBottom = m_page.height() - m_footerHeight;
        qreal headingHeight = 0;
        for (const auto &[text, font] : m_headingLines)
            headingHeight += QFontMetricsF(font, &m_writer).height() * 1.3;
        const auto fits = [&](qreal top) { return std::max(1, static_cast<int>((bodyBottom - top) / m_lineHeight) - 1); };
        const int firstPage = fits(headingHeight + m_lineHeight * 0.5);
        const int otherPages = fits(0);
        const int rest = std::max(0, static_cast<int>(lines.size()) - firstPage);
        const int pages = 1 + (rest + otherPages - 1) / otherPages;

        QPainter painter(&m_writer);
        std::size_t next = 0;
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                m_writer.newPage();
            qreal y = 0;
            if (page == 1) {
                for (const auto &[text, font] : m_headingLines) {
                    painter.setFont(font);
                    const qreal height = QFontMetricsF(font, &m_writer).height();
                    painter.drawText(QRectF(0, y, m_page.width(), height), Qt::AlignLeft | Qt::AlignVCenter,
                                     QString::fromStdString(text));
                    y += height * 1.3;
                }
                y += m_lineHeight * 0.5;
            }
            std::vector<std::string> headers;
            for (const auto &column : m_table.columns)
                headers.push_back(column.header);
            drawLine(painter, y, headers, m_bold);
            painter.drawLine(QPointF(0, y + m_lineHeight), QPointF(m_page.width(), y + m_lineHeight));
            y += m_lineHeight;
            for (int count = page == 1 ? firstPage : otherPages; count > 0 && next < lines.size(); --count, ++next) {
                const bool totals = !m_table.totals.empty() && next + 1 == lines.size();
                drawLine(painter, y, *lines[next], totals ? m_bold : m_body);
                y += m_lineHeight;
            }
            if (page == 1 && lines.empty()) {
                painter.setFont(m_body);
                painter.drawText(QRectF(0, y, m_page.width(), m_lineHeight), Qt::AlignLeft | Qt::AlignVCenter, "No rows.");
            }
            painter.setFont(m_body);
            painter.drawText(QRectF(0, bodyBottom, m_page.width(), m_footerHeight), Qt::AlignRight | Qt::AlignBottom,
                             QString("Page %1 of %2").arg(page).arg(pages));
        }
    }

private:
    // Each column as wide as its widest text, narrowed in proportion when they do not fit the page.
    void measureColumns()
    {
        const QFontMetricsF body(m_body, &m_writer), bold(m_bold, &m_writer);
        const qreal padding = body.averageCharWidth() * 2;
        for (std::size_t c = 0; c < m_table.columns.size(); ++c) {
            qreal width = bold.horizontalAdvance(QString::fromStdString(m_table.columns[c].header));
            for (const auto &row : m_table.rows)
                if (c < row.size())
                    width = std::max(width, body.horizontalAdvance(QString::fromStdString(row[c])));
            if (c < m_table.totals.size())
                width = std::max(width, bold.horizontalAdvance(QString::fromStdString(m_table.totals[c])));
            m_widths.push_back(width + padding);
        }
        qreal total = 0;
        for (qreal width : m_widths)
            total += width;
        if (total > m_page.width())
            for (qreal &width : m_widths)
                width *= m_page.width() / total;
    }

    void drawLine(QPainter &painter, qreal y, const std::vector<std::string> &cells, const QFont &font)
    {
        painter.setFont(font);
        const QFontMetricsF metrics(font, &m_writer);
        qreal x = 0;
        for (std::size_t c = 0; c < m_widths.size(); ++c) {
            const qreal width = m_widths[c];
            const qreal inner = width - metrics.averageCharWidth();
            const QString text = metrics.elidedText(QString::fromStdString(c < cells.size() ? cells[c] : ""),
                                                    Qt::ElideRight, inner);
            const bool right = m_table.columns[c].align == Align::Right;
            painter.drawText(QRectF(right ? x : x, y, inner, m_lineHeight),
                             (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
            x += width;
        }
    }

    QPdfWriter &m_writer;
    const ReportTable &m_table;
    const PageHeading &m_heading;
    const QRect m_page;
    const QFont m_body;
    const QFont m_bold;
    const qreal m_lineHeight;
    const qreal m_footerHeight;
    std::vector<std::pair<std::string, QFont>> m_headingLines;
    std::vector<qreal> m_widths;
};

} // namespace

std::string localTimeText(platform::TimePoint when, const char *format)
{
    const std::time_t seconds = platform::Clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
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
        PageWriter(writer, table, heading).draw();
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace reports
