/*
 * Lays a ReportTable out on Letter pages and returns the PDF as bytes. renderPdf sets up a writer
 * on a memory buffer, then builds a PageWriter, whose constructor measures heading fonts and
 * column widths against that page. Its draw method wraps the cells, splits the rows into pages and
 * only then paints, because each footer names the page total. Wrapping, paging and painting share
 * m_widths and m_lineHeight, so a row takes the same height when it is placed as when it is drawn.
 * The time text in the heading comes from localTimeText, which is open to other callers too.
 */
#include "ReportDocument.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <ctime>

namespace reports {

namespace {

// Sizes are in points, so they scale with the writer's resolution: 9 points at 300 dots per inch
// is 37.5 pixels.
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
    // The page rectangle is read from the writer here, so its resolution, page size and margins
    // must be set beforehand. Fonts are measured against the writer rather than a screen, which
    // puts text widths and page width in the same pixels.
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
        // Pointers into the table, not copies. The totals go in as the last line, so paging and
        // drawing treat them like a row.
        std::vector<const std::vector<std::string> *> lines;
        for (const auto &row : m_table.rows)
            lines.push_back(&row);
        if (!m_table.totals.empty())
            lines.push_back(&m_table.totals);
        // With three rows and totals there are four lines, and only index 3 is the totals line.
        // Without totals the last line is an ordinary row.
        const auto isTotals = [&](std::size_t at) { return !m_table.totals.empty() && at + 1 == lines.size(); };

        // Each row as the lines its cells wrap into: a note or a name is printed whole, never cut.
        std::vector<std::vector<QStringList>> wrapped;
        for (std::size_t at = 0; at < lines.size(); ++at)
            wrapped.push_back(wrapRow(*lines[at], isTotals(at) ? m_bold : m_body));
        std::vector<std::string> headers;
        for (const auto &column : m_table.columns)
            headers.push_back(column.header);
        // Wrapped once in bold and reused, as the column headers are repeated on every page.
        const std::vector<QStringList> headerCells = wrapRow(headers, m_bold);
        const qreal headerHeight = rowHeight(headerCells);

        // The top of the footer band. Paging below also keeps one more line free above it.
        const qreal bodyBottom = m_page.height() - m_footerHeight;
        qreal headingHeight = 0;
        for (const auto &[text, font] : m_headingLines)
            headingHeight += headingLineHeight(text, font);
        headingHeight += m_lineHeight * 0.5;
        // The rows of each page, as many as fit under its headers (at least one, however tall).
        std::vector<std::pair<std::size_t, std::size_t>> pages;
        std::size_t next = 0;
        // The body runs once even with no lines, so an empty table still gets one page, holding
        // the range 0 to 0.
        do {
            // Only the first page carries the heading. This start must match the way y advances in
            // the painting loop below, or rows would run into the footer.
            qreal y = (pages.empty() ? headingHeight : 0) + headerHeight;
            const std::size_t first = next;
            // The test for the first row of a page comes before the height test, so a row taller
            // than the page is still taken and next always moves on. Without it the outer loop
            // would never end on such a row.
            while (next < lines.size() && (next == first || y + rowHeight(wrapped[next]) <= bodyBottom - m_lineHeight)) {
                y += rowHeight(wrapped[next]);
                ++next;
            }
            pages.emplace_back(first, next);
        } while (next < lines.size());

        QPainter painter(&m_writer);
        for (std::size_t page = 0; page < pages.size(); ++page) {
            if (page > 0)
                m_writer.newPage();
            // The painter's origin is the corner inside the margins, so each page starts at 0.
            qreal y = 0;
            if (page == 0) {
                // A heading longer than the page (a casino's long name) wraps onto lines of its own.
                for (const auto &[text, font] : m_headingLines) {
                    painter.setFont(font);
                    const qreal height = headingLineHeight(text, font);
                    painter.drawText(QRectF(0, y, m_page.width(), height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                     QString::fromStdString(text));
                    y += height;
                }
                y += m_lineHeight * 0.5;
            }
            drawRow(painter, y, headerCells, m_bold);
            y += headerHeight;
            painter.drawLine(QPointF(0, y), QPointF(m_page.width(), y));
            for (std::size_t at = pages[page].first; at < pages[page].second; ++at) {
                drawRow(painter, y, wrapped[at], isTotals(at) ? m_bold : m_body);
                y += rowHeight(wrapped[at]);
            }
            // A table with totals but no rows has one line, so it shows its totals and not this
            // text.
            if (page == 0 && lines.empty()) {
                painter.setFont(m_body);
                painter.drawText(QRectF(0, y, m_page.width(), m_lineHeight), Qt::AlignLeft | Qt::AlignVCenter, "No rows.");
            }
            // drawRow leaves its own font on the painter, bold after a header or totals row, so
            // the footer sets the body font again.
            painter.setFont(m_body);
            painter.drawText(QRectF(0, bodyBottom, m_page.width(), m_footerHeight), Qt::AlignRight | Qt::AlignBottom,
                             QString("Page %1 of %2").arg(page + 1).arg(pages.size()));
        }
    }

private:
    // The height a heading takes, wrapped at the page's width, with the gap below it.
    qreal headingLineHeight(const std::string &text, const QFont &font) const
    {
        const QFontMetricsF metrics(font, &m_writer);
        // The huge height leaves the width as the only limit, so the result is the full height of
        // the wrapped text.
        const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, m_page.width(), 1e9), Qt::AlignLeft | Qt::TextWordWrap,
                                                    QString::fromStdString(text));
        // An empty text is still given one line of height.
        return std::max(wrapped.height(), metrics.height()) + metrics.height() * 0.3;
    }

    // Each column as wide as its widest text. When they do not fit the page, the widest columns are
    // narrowed to one common width, just enough, and their cells wrap: narrow columns (a time, a
    // number) stay whole, and a header is never narrower than itself while the page has room for the
    // headers.
    void measureColumns()
    {
        const QFontMetricsF body(m_body, &m_writer), bold(m_bold, &m_writer);
        // Two average characters are added to each column. inner() takes one back as the gap to
        // the next column, and the rest is slack that keeps the widest text from wrapping.
        const qreal padding = body.averageCharWidth() * 2;
        std::vector<qreal> least;
        for (std::size_t c = 0; c < m_table.columns.size(); ++c) {
            const qreal header = bold.horizontalAdvance(QString::fromStdString(m_table.columns[c].header));
            qreal width = header;
            // A row may have fewer cells than there are columns; the absent ones add no width.
            for (const auto &row : m_table.rows)
                if (c < row.size())
                    width = std::max(width, body.horizontalAdvance(QString::fromStdString(row[c])));
            if (c < m_table.totals.size())
                width = std::max(width, bold.horizontalAdvance(QString::fromStdString(m_table.totals[c])));
            m_widths.push_back(width + padding);
            least.push_back(header + padding);
        }
        // The width of the table if no column were wider than cap, except where its header needs
        // more.
        const auto totalAt = [&](qreal cap) {
            qreal total = 0;
            for (std::size_t c = 0; c < m_widths.size(); ++c)
                total += std::max(least[c], std::min(m_widths[c], cap));
            return total;
        };
        const qreal page = m_page.width();
        if (totalAt(std::numeric_limits<qreal>::max()) <= page)
            return;
        if (totalAt(0) > page) {
            // Not even the headers fit: every column in proportion to its header.
            qreal total = 0;
            // Header widths of 1500 and 3000 on a page 2250 wide are halved to 750 and 1500, and
            // the headers then wrap too.
            for (std::size_t c = 0; c < m_widths.size(); ++c)
                total += m_widths[c] = least[c];
            for (qreal &width : m_widths)
                width *= page / total;
            return;
        }
        // Halves the range to find the largest cap that fits. For widths 300, 900 and 2000 with
        // headers of 200 on a page of 2250, it closes in on 1050, so only the last column is
        // narrowed. The cap at low fits at every step, which is why low and not high is used
        // afterwards. m_widths must stay unchanged until the search is over, as totalAt reads it.
        qreal low = 0, high = page;
        for (int step = 0; step < 50; ++step) {
            const qreal cap = (low + high) / 2;
            (totalAt(cap) > page ? high : low) = cap;
        }
        for (std::size_t c = 0; c < m_widths.size(); ++c)
            m_widths[c] = std::max(least[c], std::min(m_widths[c], low));
    }

    // The width left for text in a column. wrapRow and drawRow both use it and must be given the
    // same font for a row, or a line that fitted when wrapped could be cut when drawn.
    qreal inner(std::size_t c, const QFontMetricsF &metrics) const { return m_widths[c] - metrics.averageCharWidth(); }

    // The lines a text takes in a column: broken at blanks, a word longer than the column at its
    // characters.
    static QStringList wrap(const QString &text, const QFontMetricsF &metrics, qreal width)
    {
        // In a column with room for four equal characters, "AB CDEFGH I" becomes "AB", "CDEF" and
        // "GH I": the rest of a broken word stays in line, so the next word can join it. Runs of
        // blanks shrink to one.
        QStringList lines;
        QString line;
        const auto fits = [&](const QString &candidate) { return metrics.horizontalAdvance(candidate) <= width; };
        for (const QString &word : text.split(' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + ' ' + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines.push_back(line);
            line.clear();
            for (const QChar ch : word) {
                // A line takes at least one character even when the column is narrower than that,
                // so no empty lines are pushed here.
                if (!line.isEmpty() && !fits(line + ch)) {
                    lines.push_back(line);
                    line.clear();
                }
                line += ch;
            }
        }
        // Empty text gives one empty line.
        if (!line.isEmpty() || lines.isEmpty())
            lines.push_back(line);
        return lines;
    }

    std::vector<QStringList> wrapRow(const std::vector<std::string> &cells, const QFont &font) const
    {
        const QFontMetricsF metrics(font, &m_writer);
        std::vector<QStringList> row;
        // Cells absent from a short row become empty ones, so the result has an entry for each
        // column, as drawRow expects.
        for (std::size_t c = 0; c < m_widths.size(); ++c)
            row.push_back(wrap(QString::fromStdString(c < cells.size() ? cells[c] : ""), metrics, inner(c, metrics)));
        return row;
    }

    // The tallest cell sets the height: cells of one, three and two lines make a row of three.
    qreal rowHeight(const std::vector<QStringList> &row) const
    {
        qsizetype most = 1;
        for (const QStringList &cell : row)
            most = std::max(most, cell.size());
        return m_lineHeight * static_cast<qreal>(most);
    }

    // Every cell starts at the top of the row, so shorter cells leave their blank space below.
    void drawRow(QPainter &painter, qreal y, const std::vector<QStringList> &cells, const QFont &font)
    {
        painter.setFont(font);
        const QFontMetricsF metrics(font, &m_writer);
        qreal x = 0;
        for (std::size_t c = 0; c < m_widths.size(); ++c) {
            const bool right = m_table.columns[c].align == Align::Right;
            qreal top = y;
            for (const QString &text : cells[c]) {
                painter.drawText(QRectF(x, top, inner(c, metrics), m_lineHeight),
                                 (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
                top += m_lineHeight;
            }
            x += m_widths[c];
        }
    }

    // Members are initialised in the order declared here. m_lineHeight needs m_body, and
    // m_footerHeight needs m_lineHeight, so they must stay behind them. The table and heading are
    // references and must outlive the PageWriter.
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
    // Fills a struct of the caller's own, where localtime would share one between threads.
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
        // The writer and the painter inside draw are both gone by the end of this block, so the
        // PDF is finished before bytes is copied out.
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // 36 points is half an inch, or 150 pixels at this resolution, which leaves 2250 by 3000
        // pixels of a Letter page to draw on.
        writer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
        writer.setCreator("Keno");
        writer.setTitle(QString::fromStdString(table.title));
        PageWriter(writer, table, heading).draw();
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace reports
