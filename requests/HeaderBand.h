#pragma once

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace orvane {

// The dark red band with white bold text at the top of the request windows.
QFrame *makeHeaderBand(QWidget *parent, const QString &text = QString(), QLabel **label = nullptr);
// White bold text for a label inside a band.
void styleBandLabel(QLabel *label);

// Widens a small window so that its title bar shows the whole caption. Call once the
// window has its title and its layout.
void keepTitleWhole(QWidget *window);
// The width keepTitleWhole makes room for.
int titleWidth(const QWidget *window);

} // namespace orvane
