// Owner-drawn render box: a widget with an off-screen bitmap of its own size.
#pragma once

#include <QWidget>

class TRenderBoxFmx : public QWidget {
  Q_OBJECT
public:
  explicit TRenderBoxFmx(QWidget* aParent = nullptr) : QWidget(aParent) {}
};
