// The controller program: the library starts before the application object, then the main
// form runs until its window closes.
#include <QApplication>

#include "CrossLibrary.h"
#include "MainForm.h"

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  QApplication app(argc, argv);
  TMainForm form;
  form.show();
  return app.exec();
}
