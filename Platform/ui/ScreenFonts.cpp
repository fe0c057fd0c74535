#include "ScreenFonts.h"

#include <QApplication>
#include <QFont>

namespace platform {

const std::vector<std::pair<QString, QString>> &screenFontSubstitutes()
{
    static const std::vector<std::pair<QString, QString>> substitutes = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
        // Verdana is wider than Arial; no free font has its metrics, and a caption laid out for it
        // fits in the narrower Liberation Sans.
        {QStringLiteral("Verdana"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
    };
    return substitutes;
}

void useScreenFonts()
{
    for (const auto &[family, substitute] : screenFontSubstitutes())
        QFont::insertSubstitution(family, substitute);
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("MS Sans Serif"));
    QApplication::setFont(font);
}

} // namespace platform
