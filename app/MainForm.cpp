/*
 * Drives a board over a serial port from one window: it lists and opens ports, switches pins, logs
 * what arrives and sends colours picked from a wheel. BuildControls creates the widgets and wires
 * their signals to handlers, and the handlers turn input into text lines that SendCommand hands to
 * FWorker. Bytes, hang-ups and finished writes come back as worker signals and lead to OnReceived,
 * OnHungUp and OnWritesDone. FConnectedPort and FLostPort hold the connection state that the
 * status bar and the reconnect share. The worker is attached after a port is opened and detached
 * before it is closed.
 */
#include "MainForm.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "FmxApplication.h"
#include "FmxCanvas.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "SerialLink.h"
#include "SerialWorker.h"
#include "WiringPicture.h"

namespace {

constexpr int cTabHeight = 49;
constexpr int cSplitterSize = 17;
constexpr int cSplitterMinimum = 20;
constexpr int cBaud = 9600;
constexpr int cColorStep = 25;     // colour quantum and change threshold
constexpr uint32_t cSendPause = 20;  // ms after each colour command
constexpr TAlphaColor cWheelBackground = 0xFF000000;
constexpr TAlphaColor cBoxColor = 0xFF100000;
const char* const cMakerText = "Tellimorn  https://tellimorn.example.org";
constexpr int cSweepColours = 1000;
constexpr int cSendHistoryMax = 50;
// Item data role that FillPortList writes and TPortItemDelegate reads; Qt leaves the roles from
// UserRole up to the application.
constexpr int cPortDescriptionRole = Qt::UserRole + 1;
constexpr int cReconnectRetryMs = 1000;
constexpr int cPortRefreshDelayMs = 150;

// Alignment of a child inside a docking panel, as the form lays out its controls.
enum class TAlign { Top, Bottom, Right, Client };

// A panel that lays out its docked children the way the form aligns them: Top, Bottom
// and Right children in the order docked, each taking its design height or width plus its
// margin on every side from what is left, then Client children fill the rest. Children
// that are not docked keep their design positions.
class TDockPanel : public QWidget {
public:
  explicit TDockPanel(const char* aName, QWidget* aParent = nullptr) : QWidget(aParent) { setObjectName(aName); }

  // The child's current width (Right) or height (Top, Bottom) is its design extent.
  void Dock(QWidget* aChild, TAlign aAlign, int aMargin = 0) {
    // The extent is read here, so a child needs its design size before it is docked; a later
    // resize of the child is overwritten by the next Arrange. Dock does not reparent: the child
    // must already belong to this panel, since Arrange places it in the panel's coordinates.
    const int extent = aAlign == TAlign::Right ? aChild->width() : aChild->height();
    FDocked.push_back({aChild, aAlign, aMargin, extent});
    Arrange();
  }
  void SetExtent(QWidget* aChild, int aExtent) {
    // A widget that was not docked matches no entry, and the layout stays as it was.
    for (TDocked& d : FDocked)
      if (d.Child == aChild) d.Extent = aExtent;
    Arrange();
  }

protected:
  void resizeEvent(QResizeEvent* aEvent) override {
    QWidget::resizeEvent(aEvent);
    Arrange();
  }

private:
  struct TDocked {
    // A QPointer turns null when its widget is deleted, so Arrange passes over a dead child and
    // its space goes to the others.
    QPointer<QWidget> Child;
    TAlign Align;
    int Margin;
    // Height for Top and Bottom, width for Right; a Client child's extent is recorded but not
    // used.
    int Extent;
  };

  // Shrinks r edge by edge, then gives the remainder to the Client children; several of them would
  // share one rectangle. Example: in a 361 x 41 panel a Right child with extent 79 and margin 3
  // lands at x = 360 + 1 - 3 - 79 = 279 with height 35, and the right edge of what is left moves
  // from 360 to 275.
  void Arrange() {
    QRect r = rect();
    for (const TDocked& d : FDocked) {
      if (!d.Child || d.Align == TAlign::Client) continue;
      const int m = d.Margin;
      switch (d.Align) {
        case TAlign::Top:
          // std::max keeps the width from going negative when the panel is narrower than its two
          // margins.
          d.Child->setGeometry(r.left() + m, r.top() + m, std::max(0, r.width() - 2 * m), d.Extent);
          r.setTop(r.top() + d.Extent + 2 * m);
          break;
        case TAlign::Bottom:
          // QRect::bottom() is top + height - 1, hence the + 1. The side panel shows it: 241 high
          // with 97 docked at the bottom puts that child at y = 240 + 1 - 97 = 144 and leaves a
          // height of 144 above it.
          d.Child->setGeometry(r.left() + m, r.bottom() + 1 - m - d.Extent, std::max(0, r.width() - 2 * m), d.Extent);
          r.setBottom(r.bottom() - d.Extent - 2 * m);
          break;
        case TAlign::Right:
          d.Child->setGeometry(r.right() + 1 - m - d.Extent, r.top() + m, d.Extent, std::max(0, r.height() - 2 * m));
          r.setRight(r.right() - d.Extent - 2 * m);
          break;
        case TAlign::Client:
          break;
      }
    }
    // Client children are placed in a second pass, so their position in the docking order does not
    // matter.
    for (const TDocked& d : FDocked) {
      if (!d.Child || d.Align != TAlign::Client) continue;
      const int m = d.Margin;
      d.Child->setGeometry(r.left() + m, r.top() + m, std::max(0, r.width() - 2 * m), std::max(0, r.height() - 2 * m));
    }
  }

  std::vector<TDocked> FDocked;
};

// The tab control's bar: full-size tabs that share the whole width, each cTabHeight high.
class TFullWidthTabBar : public QTabBar {
public:
  using QTabBar::QTabBar;

protected:
  // With 3 tabs on a parent 361 wide the tabs get 120, 120 and 361 - 240 = 121. The parent's width
  // is preferred because the bar's own width may still be that of an earlier layout. count() can
  // be 0, and max(1, ...) then avoids a division by zero.
  QSize tabSizeHint(int aIndex) const override {
    const int n = std::max(1, count());
    const int total = parentWidget() != nullptr ? parentWidget()->width() : width();
    // The last tab takes the remainder so that the tabs fill the bar exactly.
    const int w = aIndex == n - 1 ? total - (total / n) * (n - 1) : total / n;
    return QSize(std::max(1, w), cTabHeight);
  }
  // Equal to the full hint, so QTabBar has no smaller size to squeeze a tab to.
  QSize minimumTabSizeHint(int aIndex) const override { return tabSizeHint(aIndex); }
};

// A tab widget whose bar spans its whole width. It places the bar itself because the tab sizes are
// derived from this widget's width.
class TTabControl : public QTabWidget {
public:
  explicit TTabControl(QWidget* aParent = nullptr) : QTabWidget(aParent) {
    // QTabWidget requires its bar to be replaced before the first tab is added.
    setTabBar(new TFullWidthTabBar(this));
    tabBar()->setExpanding(true);
    setUsesScrollButtons(false);
  }

protected:
  // The bar keeps the tab widths of its last layout until told otherwise: lay it out again,
  // full width, on every resize and show.
  void resizeEvent(QResizeEvent* aEvent) override {
    QTabWidget::resizeEvent(aEvent);
    RelayoutTabs();
  }
  void showEvent(QShowEvent* aEvent) override {
    QTabWidget::showEvent(aEvent);
    RelayoutTabs();
  }

private:
  void RelayoutTabs() {
    QTabBar* bar = tabBar();
    // updateGeometry announces that the size hints have changed; setGeometry then stretches the
    // bar to the full width at the height the hints give.
    bar->updateGeometry();
    bar->setGeometry(0, bar->y(), width(), cTabHeight);
  }
};

// The port list shows each entry's number (what "Connect" reads) and, beside it in the
// placeholder colour, what the system says the port is.
class TPortItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    // The base class draws the background, the selection and the number; the description is
    // painted over that, so it has to come second.
    QStyledItemDelegate::paint(aPainter, aOption, aIndex);
    const QString description = aIndex.data(cPortDescriptionRole).toString();
    if (description.isEmpty()) return;
    const QString number = aIndex.data(Qt::DisplayRole).toString();
    // The description starts after the number's width plus four blanks, so it moves right for
    // longer numbers.
    const int x = aOption.rect.left() + aOption.fontMetrics.horizontalAdvance(number + "    ");
    QRect r = aOption.rect;
    r.setLeft(x);
    aPainter->save();
    // On a selected row the colour is the one the palette pairs with the highlight background.
    aPainter->setPen(aOption.palette.color((aOption.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                     : QPalette::PlaceholderText));
    aPainter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, description);
    aPainter->restore();
  }
};

// An image view: shows its picture scaled to fit, keeping the aspect ratio.
class TImageView : public QLabel {
public:
  using QLabel::QLabel;
  void SetPicture(const QPixmap& aPicture) {
    FPicture = aPicture;
    Rescale();
  }

protected:
  void resizeEvent(QResizeEvent* aEvent) override {
    QLabel::resizeEvent(aEvent);
    Rescale();
  }

private:
  void Rescale() {
    // Without a picture or an area there is nothing to scale; a later SetPicture or resize calls
    // this again.
    if (FPicture.isNull() || width() <= 0 || height() <= 0) return;
    setPixmap(FPicture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  // The picture at full size. Each Rescale starts from it and not from the pixmap on show, so
  // shrinking and growing again loses no detail.
  QPixmap FPicture;
};

// The on/off switch: a check box drawn as a sliding knob on a track.
class TSwitchBox : public QCheckBox {
public:
  using QCheckBox::QCheckBox;

protected:
  // At 53 x 26 the track is 49 x 18 from (2, 4) and the knob is 14 across. The knob's left edge is
  // at 2 + 2 = 4 when off and at 51 - 2 - 14 = 35 when on.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal r = track.height() / 2;
    const QPalette& pal = palette();
    p.setPen(QPen(pal.color(QPalette::Mid), 1));
    p.setBrush(isChecked() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
    p.drawRoundedRect(track, r, r);
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(pal.color(QPalette::Base));
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
  }
  // The whole widget reacts to a click; the check box's own hit area follows its indicator and
  // label, which are not what is drawn here.
  bool hitButton(const QPoint& aPos) const override { return rect().contains(aPos); }
};

// Assistive tools see the switch as the whole area it draws (a check box reports only its
// indicator), and the main form as a window rather than an unnamed filler.
class TSwitchAccessible : public QAccessibleWidget {
public:
  explicit TSwitchAccessible(QWidget* aWidget) : QAccessibleWidget(aWidget, QAccessible::CheckBox) {}
  QRect rect() const override {
    const QWidget* w = widget();
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  }
  QAccessible::State state() const override {
    QAccessible::State st = QAccessibleWidget::state();
    st.checkable = true;
    st.checked = static_cast<const QCheckBox*>(widget())->isChecked();
    return st;
  }
  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& aName) override {
    // click() acts like a press by the user: it raises toggled and clicked, and the form handles
    // both.
    if (aName == toggleAction()) static_cast<QCheckBox*>(widget())->click();
  }
};

class TFormAccessible : public QAccessibleWidget {
public:
  explicit TFormAccessible(QWidget* aWidget) : QAccessibleWidget(aWidget, QAccessible::Window) {}
  QString text(QAccessible::Text aText) const override {
    if (aText == QAccessible::Name) return widget()->windowTitle();
    return QAccessibleWidget::text(aText);
  }
};

// The tab bar's tabs as assistive tools need them: page tabs that say which one is selected.
class TTabAccessible : public QAccessibleInterface {
public:
  // aIndex is a position in the bar, not the identity of a tab: if tabs moved, the object would
  // describe whichever tab is then at that position.
  TTabAccessible(QTabBar* aBar, int aIndex) : FBar(aBar), FIndex(aIndex) {}
  // False once the bar is deleted, as the QPointer is then null, or when the bar has too few tabs
  // for the index. text, rect and state test it before they touch the bar.
  bool isValid() const override { return FBar != nullptr && FIndex < FBar->count(); }
  // A tab is not a QObject of its own, so there is none to return.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FBar != nullptr ? FBar->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FBar.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text aText) const override {
    if (!isValid()) return {};
    // The ampersand marks a keyboard mnemonic and should not be read out. tabText returns a copy,
    // so the tab keeps its own text.
    if (aText == QAccessible::Name) return FBar->tabText(FIndex).remove('&');
    if (aText == QAccessible::Description) return FBar->tabToolTip(FIndex);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = FBar->tabRect(FIndex);
    return QRect(FBar->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State st;
    if (!isValid()) return st;
    st.selectable = true;
    st.focusable = true;
    st.selected = FBar->currentIndex() == FIndex;
    // Keyboard focus belongs to the bar as a whole and is reported on the selected tab.
    st.focused = st.selected && FBar->hasFocus();
    st.disabled = !FBar->isTabEnabled(FIndex);
    st.invisible = !FBar->isVisible();
    return st;
  }

private:
  QPointer<QTabBar> FBar;
  int FIndex;
};

class TTabBarAccessible : public QAccessibleWidget {
public:
  explicit TTabBarAccessible(QWidget* aBar) : QAccessibleWidget(aBar, QAccessible::PageTabList) {}
  // The tab interfaces were registered by this object, so it also takes them out of Qt's registry.
  ~TTabBarAccessible() override {
    for (QAccessible::Id id : FTabs) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return Bar()->count(); }
  // Tab interfaces are made on first demand and kept in FTabs, where position i belongs to tab i.
  // Asking for tab 2 first creates 0, 1 and 2, so the vector has no gaps. An index out of range,
  // such as -1 for no current tab, gives null.
  QAccessibleInterface* child(int aIndex) const override {
    if (aIndex < 0 || aIndex >= Bar()->count()) return nullptr;
    while (static_cast<int>(FTabs.size()) <= aIndex)
      FTabs.push_back(
          QAccessible::registerAccessibleInterface(new TTabAccessible(Bar(), static_cast<int>(FTabs.size()))));
    return QAccessible::accessibleInterface(FTabs[static_cast<size_t>(aIndex)]);
  }
  // Finds tabs that child() has already created; the others have no interface to compare with.
  int indexOfChild(const QAccessibleInterface* aChild) const override {
    for (size_t i = 0; i < FTabs.size(); ++i)
      if (QAccessible::accessibleInterface(FTabs[i]) == aChild) return static_cast<int>(i);
    return -1;
  }
  // x and y are screen coordinates, so each tab's rectangle is moved to the screen before the
  // test.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < Bar()->count(); ++i) {
      const QRect r = Bar()->tabRect(i);
      if (QRect(Bar()->mapToGlobal(r.topLeft()), r.size()).contains(x, y)) return child(i);
    }
    return nullptr;
  }

private:
  QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }
  // Mutable because child() is const yet fills it. It holds registry ids, and the interface is
  // looked up by id each time.
  mutable std::vector<QAccessible::Id> FTabs;
};

// Qt offers an object under its own class name and then under those of its bases until a factory
// answers; null passes it on. TSwitchBox and TFullWidthTabBar declare no meta-object of their own
// and so report their Qt base's name, which is why a dynamic_cast has to tell them from plain
// check boxes and tab bars.
QAccessibleInterface* ControllerAccessibleFactory(const QString& aClassName, QObject* aObject) {
  if (aObject == nullptr || !aObject->isWidgetType()) return nullptr;
  auto* w = static_cast<QWidget*>(aObject);
  if (aClassName == QLatin1String("QCheckBox") && dynamic_cast<TSwitchBox*>(w) != nullptr)
    return new TSwitchAccessible(w);
  if (aClassName == QLatin1String("TMainForm")) return new TFormAccessible(w);
  if (aClassName == QLatin1String("QTabBar") && dynamic_cast<TFullWidthTabBar*>(w) != nullptr)
    return new TTabBarAccessible(w);
  return nullptr;
}

// The parent owns the new control; with a null parent it has no owner until it is added to a
// container.
template <class T>
T* Make(const char* aName, QWidget* aParent) {
  T* w = new T(aParent);
  w->setObjectName(aName);
  return w;
}

// What a control is for, for assistive tools (and as its tooltip when it has no text).
void Describe(QWidget* aWidget, const QString& aName, bool aAsTooltip = false) {
  aWidget->setAccessibleName(aName);
  if (aAsTooltip) aWidget->setToolTip(aName);
}

// While this is empty, OpenSettings uses the user's native settings store.
QString gSettingsFile;

// Channel quantised down to a multiple of the colour step.
int Quantise(uint8_t aChannel) { return (aChannel / cColorStep) * cColorStep; }

// Pin number of a pin combo box: its text without the first character ("D10" -> 10).
int32_t PinOf(const QComboBox* aCombo) { return StrToInt(aCombo->currentText().mid(1)); }

}  // namespace

// ---------------------------------------------------------------------------------------

int32_t StrToInt(const QString& aText) {
  bool ok = false;
  // Parsed at 64 bits so that a value just outside the 32-bit range is still read and then refused
  // by the range test: "2147483647" is returned, "2147483648" throws.
  const qlonglong v = aText.toLongLong(&ok, 10);
  // QString::toLongLong accepts surrounding blanks; a decimal integer has none.
  const bool plain = !aText.isEmpty() && !aText.front().isSpace() && !aText.back().isSpace();
  if (!ok || !plain || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + aText.toStdString() + "' is not a valid integer value");
  return static_cast<int32_t>(v);
}

// A click counts on release and needs the left button to go up inside the label, so dragging off
// the label cancels it.
void THitLabel::mouseReleaseEvent(QMouseEvent* aEvent) {
  QLabel::mouseReleaseEvent(aEvent);
  if (aEvent->button() == Qt::LeftButton && rect().contains(aEvent->position().toPoint())) emit clicked();
}

// ---------------------------------------------------------------------------------------
// Construction and layout

TMainForm::TMainForm(std::shared_ptr<const TSerialPortDirectory> aDirectory, QWidget* aParent)
    : QWidget(aParent) {
  // A static initialiser runs once per process, so a second form does not install the factory
  // again.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(ControllerAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  // The link gets its port directory before FormCreate lists the ports and WatchPortFolders asks
  // for the folders.
  SerialLink().SetPortDirectory(std::move(aDirectory));
  FWorker = std::make_unique<TSerialWorker>(SerialLink());
  // With the form as context object the handler runs in the form's thread, whichever thread emits
  // the signal, so it may touch widgets.
  connect(FWorker.get(), &TSerialWorker::Received, this,
          [this](const QByteArray& b) { GuardedCall([&] { OnReceived(b); }); });
  connect(FWorker.get(), &TSerialWorker::HungUp, this, [this] { GuardedCall([this] { OnHungUp(); }); });
  connect(FWorker.get(), &TSerialWorker::WritesDone, this, [this] { GuardedCall([this] { OnWritesDone(); }); });
  setObjectName("Form1");
  setWindowTitle("Form1");
  // BuildControls comes first because the later steps use its objects: ResizeClient adds the
  // status bar's height, FormCreate fills the lists, and the folder watcher starts FPortRefresh.
  BuildControls();
  ResizeClient(cDesignWidth, cDesignHeight);
  FormCreate();
  WatchPortFolders();
}

// Runs while the child widgets still exist; QWidget's own destructor deletes them afterwards.
TMainForm::~TMainForm() { FormDestroy(); }

// Has to be called before a form is constructed to cover its start, because FormCreate already
// reads the settings.
void TMainForm::SetSettingsFile(const QString& aFile) { gSettingsFile = aFile; }

// Each caller gets a fresh object and owns it. QSettings writes pending changes when it is
// destroyed, so a value set through a temporary is stored at the end of that statement.
std::unique_ptr<QSettings> TMainForm::OpenSettings() {
  if (!gSettingsFile.isEmpty()) return std::make_unique<QSettings>(gSettingsFile, QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Tellimorn", "CrossController");
}

// The area above the status bar. With a bar 20 high, ResizeClient(400, 600) makes the window 620
// high and this returns 400 x 600 again. Before the bar exists its height counts as 0.
QRect TMainForm::ClientRect() const {
  const int bar = StatusBar1 != nullptr ? StatusBar1->sizeHint().height() : 0;
  return QRect(0, 0, width(), std::max(0, height() - bar));
}

void TMainForm::ResizeClient(int aWidth, int aHeight) {
  resize(aWidth, aHeight + (StatusBar1 != nullptr ? StatusBar1->sizeHint().height() : 0));
}

void TMainForm::SaveWindowState() {
  auto settings = OpenSettings();
  settings->setValue("window/geometry", saveGeometry());
  settings->setValue("window/tab", TabControl1->currentIndex());
}

// Missing entries leave the window as it is: an absent tab value fails the conversion, and a
// stored index beyond the present tabs is refused.
void TMainForm::RestoreWindowState() {
  auto settings = OpenSettings();
  const QByteArray geometry = settings->value("window/geometry").toByteArray();
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  bool ok = false;
  const int tab = settings->value("window/tab").toInt(&ok);
  if (ok && tab >= 0 && tab < TabControl1->count()) TabControl1->setCurrentIndex(tab);
}

// Enter in the send box: taken here, so that the combo box does not pass the key on to its
// line edit a second time.
bool TMainForm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == ceSendStr->lineEdit() && aEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(aEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      GuardedCall([this] { btnSendClick(); });
      // True stops the key here; other keys and events go on to the base class.
      return true;
    }
  }
  return QWidget::eventFilter(aWatched, aEvent);
}

void TMainForm::closeEvent(QCloseEvent* aEvent) {
  SaveWindowState();
  QWidget::closeEvent(aEvent);
}

// Creates the controls at their design positions, sets their start values and then connects their
// signals. The order matters: a value set before its connect reaches no handler, so building the
// form sends no commands. Panels and controls get their design size before they are docked,
// because Dock reads it.
void TMainForm::BuildControls() {
  Splitter1 = Make<QSplitter>("Splitter1", this);
  Splitter1->setOrientation(Qt::Vertical);
  Splitter1->setHandleWidth(cSplitterSize);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->setGeometry(rect());

  // --- side panel ---
  auto* side = new TDockPanel("loSide");
  loSide = side;
  side->resize(cDesignWidth, 241);
  auto* pins = new TDockPanel("loPins", side);
  loPins = pins;
  pins->resize(cDesignWidth, 97);
  auto* discover = new TDockPanel("loDiscover", side);
  loDiscover = discover;
  side->Dock(pins, TAlign::Bottom);
  side->Dock(discover, TAlign::Client);

  auto* layout5 = new TDockPanel("Layout5", discover);
  Layout5 = layout5;
  layout5->resize(cDesignWidth, 81);
  lblTellimorn = Make<THitLabel>("lblTellimorn", layout5);
  lblTellimorn->setTextFormat(Qt::PlainText);
  lblTellimorn->setText(cMakerText);
  lblTellimorn->setGeometry(8, 8, 353, 25);
  lblTellimorn->SetHitTest(false);  // switched on by start-up
  btnDiscover = Make<QPushButton>("btnDiscover", layout5);
  btnDiscover->setText("Discover");
  btnDiscover->setGeometry(8, 37, 80, 41);
  btnConnect = Make<QPushButton>("btnConnect", layout5);
  btnConnect->setText("Connect");
  btnConnect->setGeometry(89, 37, 81, 41);
  ceSendStr = Make<QComboBox>("ceSendStr", layout5);
  ceSendStr->setEditable(true);
  // Keeps the combo box from adding entries by itself; AddToSendHistory looks after the order, the
  // limit and duplicates.
  ceSendStr->setInsertPolicy(QComboBox::NoInsert);
  ceSendStr->lineEdit()->setInputMethodHints(Qt::ImhPreferNumbers);
  ceSendStr->view()->setStyleSheet("QAbstractItemView::item { height: 19px; }");
  for (int pin = 2; pin <= 13; ++pin) ceSendStr->addItem(QString("D,%1,0").arg(pin));
  // Items start at pin 2, so index 11 is pin 13 and the box shows "D,13,0".
  ceSendStr->setCurrentIndex(11);
  ceSendStr->setGeometry(179, 44, 121, 32);
  Describe(ceSendStr, "Command to send");
  btnSend = Make<QPushButton>("btnSend", layout5);
  btnSend->setText("Send");
  btnSend->setGeometry(304, 37, 56, 41);
  ListBox1 = Make<QListWidget>("ListBox1", discover);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setAttribute(Qt::WA_MacShowFocusRect, false);
  ListBox1->setItemDelegate(new TPortItemDelegate(ListBox1));
  Describe(ListBox1, "Serial ports");
  discover->Dock(layout5, TAlign::Top);
  discover->Dock(ListBox1, TAlign::Client);

  // Tag is the pin number and becomes the button's id in FPinGroup, so idClicked hands
  // RadioButton1Click the pin directly. No button starts checked; FormCreate supplies the pin used
  // until one is clicked.
  struct TPinButton {
    const char* Name;
    const char* Text;
    int Tag, X, Y;
  };
  static const TPinButton kPinButtons[] = {
      {"RadioButton1", "D2", 2, 8, 8},      {"RadioButton2", "D3", 3, 59, 8},
      {"RadioButton4", "D4", 4, 107, 8},    {"RadioButton3", "D5", 5, 163, 8},
      {"RadioButton6", "D6", 6, 219, 8},    {"RadioButton11", "D7", 7, 275, 8},
      {"RadioButton5", "D8", 8, 8, 32},     {"RadioButton7", "D9", 9, 59, 32},
      {"RadioButton8", "D10", 10, 107, 32}, {"RadioButton9", "D11", 11, 163, 32},
      {"RadioButton10", "D12", 12, 219, 32}, {"RadioButton12", "D13", 13, 275, 32},
  };
  FPinGroup = new QButtonGroup(this);
  FPinGroup->setExclusive(true);
  for (const TPinButton& b : kPinButtons) {
    auto* radio = Make<QRadioButton>(b.Name, pins);
    radio->setText(b.Text);
    radio->setGeometry(b.X, b.Y, 57, 19);
    FPinGroup->addButton(radio, b.Tag);
  }
  TrackBar3 = Make<QSlider>("TrackBar3", pins);
  TrackBar3->setOrientation(Qt::Horizontal);
  TrackBar3->setRange(0, 255);
  TrackBar3->setSingleStep(1);
  TrackBar3->setTickInterval(10);
  TrackBar3->setTickPosition(QSlider::TicksBelow);
  // Tracking raises valueChanged during a drag, so commands go out while the knob moves and not
  // just on release.
  TrackBar3->setTracking(true);
  TrackBar3->setValue(0);
  TrackBar3->setGeometry(9, 57, 184, 20);
  Describe(TrackBar3, "PWM level");
  Switch1 = Make<TSwitchBox>("Switch1", pins);
  Switch1->setChecked(false);
  Switch1->setGeometry(208, 59, 53, 26);
  Describe(Switch1, "Pin on or off");
  ckbxSwitchAll = Make<QCheckBox>("ckbxSwitchAll", pins);
  ckbxSwitchAll->setText("All");
  ckbxSwitchAll->setChecked(false);
  ckbxSwitchAll->setGeometry(272, 64, 48, 19);

  // --- tabs ---
  TabControl1 = Make<TTabControl>("TabControl1", nullptr);

  auto* tab1 = new TDockPanel("TabItem1");
  TabItem1 = tab1;
  auto* image = Make<TImageView>("ImageControl1", tab1);
  ImageControl1 = image;
  image->setAlignment(Qt::AlignCenter);
  image->setMinimumSize(1, 1);
  image->SetPicture(DrawWiringPicture());
  Describe(ImageControl1, "Wiring picture");
  tab1->Dock(ImageControl1, TAlign::Client);

  auto* tab2 = new TDockPanel("TabItem2");
  TabItem2 = tab2;
  auto* layout3 = new TDockPanel("Layout3", tab2);
  Layout3 = layout3;
  layout3->resize(cDesignWidth, 41);
  SpeedButton1 = Make<QToolButton>("SpeedButton1", layout3);
  SpeedButton1->setText("SpeedButton1");
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
  SpeedButton1->setGeometry(8, 7, 32, 30);
  Describe(SpeedButton1, "Clear log", true);
  btnSaveLog = Make<QToolButton>("btnSaveLog", layout3);
  btnSaveLog->setToolButtonStyle(Qt::ToolButtonIconOnly);
  btnSaveLog->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  btnSaveLog->setGeometry(41, 7, 22, 30);  // beside the clear button, clear of "Analog Pin"
  Describe(btnSaveLog, "Save log\u2026", true);
  btnGetAnalogInfo = Make<QPushButton>("btnGetAnalogInfo", layout3);
  btnGetAnalogInfo->setText("Analog Pin");
  btnGetAnalogInfo->setGeometry(64, 4, 73, 33);
  ckbxReceiveLog = Make<QCheckBox>("ckbxReceiveLog", layout3);
  ckbxReceiveLog->setText("Receive");
  ckbxReceiveLog->setChecked(false);
  ckbxReceiveLog->setGeometry(152, 12, 73, 19);
  Memo1 = Make<QPlainTextEdit>("Memo1", tab2);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->viewport()->grabGesture(Qt::PanGesture);
  Memo1->viewport()->grabGesture(Qt::TapAndHoldGesture);
  Memo1->viewport()->grabGesture(Qt::TapGesture);
  Memo1->setReadOnly(true);
  // setReadOnly replaces the interaction flags, so the wanted ones have to be set after it.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Describe(Memo1, "Receive log");
  tab2->Dock(layout3, TAlign::Top);
  tab2->Dock(Memo1, TAlign::Client);

  auto* tab3 = new TDockPanel("TabItem3");
  TabItem3 = tab3;
  auto* layout1 = new TDockPanel("Layout1", tab3);
  Layout1 = layout1;
  layout1->resize(cDesignWidth, 41);
  struct TPinCombo {
    const char* LabelName;
    const char* LabelText;
    int LabelX;
    const char* ComboName;
    QRect Geometry;
    int StartIndex;
  };
  // StartIndex counts in the item list added below, so R, G and B start on D3, D5 and D6.
  const TPinCombo kCombos[] = {
      {"Label1", "R", 8, "cbR", QRect(23, 4, 50, 32), 0},
      {"Label2", "G", 80, "cbG", QRect(96, 3, 49, 32), 1},
      {"Label3", "B", 157, "cbB", QRect(169, 4, 49, 32), 2},
  };
  // Addresses of the member pointers, so that one loop can fill the three labels and the three
  // combo boxes.
  QLabel** labels[] = {&Label1, &Label2, &Label3};
  QComboBox** combos[] = {&cbR, &cbG, &cbB};
  for (int i = 0; i < 3; ++i) {
    const TPinCombo& c = kCombos[i];
    QLabel* label = Make<QLabel>(c.LabelName, layout1);
    label->setText(c.LabelText);
    label->setGeometry(c.LabelX, 6, 15, 25);
    *labels[i] = label;
    QComboBox* combo = Make<QComboBox>(c.ComboName, layout1);
    // The leading letter matters: PinOf drops one character and reads the rest as the pin number.
    combo->addItems({"D3", "D5", "D6", "D9", "D10", "D11"});
    combo->setCurrentIndex(c.StartIndex);
    combo->setGeometry(c.Geometry);
    Describe(combo, QString("%1 pin").arg(i == 0 ? "Red" : i == 1 ? "Green" : "Blue"));
    *combos[i] = combo;
  }
  btnRgbTest = Make<QPushButton>("btnRgbTest", layout1);
  btnRgbTest->setText("Test");
  btnRgbTest->setGeometry(240, 5, 48, 30);
  rbActClr = Make<TRenderBoxFmx>("rbActClr", layout1);
  rbActClr->resize(79, 35);
  Describe(rbActClr, "Colour swatch");
  // The margin of 3 at top and bottom turns the panel's 41 into the height of 35 set above.
  layout1->Dock(rbActClr, TAlign::Right, 3);

  auto* layout2 = new TDockPanel("Layout2", tab3);
  Layout2 = layout2;
  auto* layout4 = new TDockPanel("Layout4", layout2);
  Layout4 = layout4;
  layout4->resize(50, 200);
  struct TValueButton {
    const char* Name;
    int Tag, Y, Percent;
  };
  // Tag is the index into ValueLevelTable that ValueLevelChange uses, from 3 for the top button
  // (100 %) down to 0 for the bottom one (25 %).
  static const TValueButton kValueButtons[] = {
      {"rb0", 3, 8, 100}, {"RadioButton13", 2, 43, 75}, {"RadioButton15", 1, 79, 50}, {"RadioButton14", 0, 116, 25}};
  QRadioButton** values[] = {&rb0, &RadioButton13, &RadioButton15, &RadioButton14};
  FValueGroup = new QButtonGroup(this);
  FValueGroup->setExclusive(true);
  for (int i = 0; i < 4; ++i) {
    auto* radio = Make<QRadioButton>(kValueButtons[i].Name, layout4);
    radio->setGeometry(10, kValueButtons[i].Y, 55, 19);
    Describe(radio, QString("Brightness %1 %").arg(kValueButtons[i].Percent), true);
    FValueGroup->addButton(radio, kValueButtons[i].Tag);
    *values[i] = radio;
  }
  // Checked before idToggled is connected, so ValueLevelChange does not run; FormCreate sets the
  // matching level of 255.
  rb0->setChecked(true);
  rbMain = Make<TRenderBoxFmx>("rbMain", layout2);
  Describe(rbMain, "Colour wheel");
  layout2->Dock(layout4, TAlign::Right);
  layout2->Dock(rbMain, TAlign::Client, 3);
  tab3->Dock(layout1, TAlign::Top);
  tab3->Dock(layout2, TAlign::Client);

  TabControl1->addTab(TabItem1, "Arduino");
  TabControl1->addTab(TabItem2, "Log");
  TabControl1->addTab(TabItem3, "Color");
  TabControl1->setCurrentIndex(2);  // where the designer left it
  // Assistive tools hear which tab became the selected one.
  connect(TabControl1, &QTabWidget::currentChanged, this, [this](int aIndex) {
    // Tab interfaces are made on demand, so none is created here unless an assistive tool is
    // active.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(TabControl1->tabBar());
    if (QAccessibleInterface* tab = bar != nullptr ? bar->child(aIndex) : nullptr) {
      QAccessibleEvent event(tab, QAccessible::Selection);
      QAccessible::updateAccessibility(&event);
    }
  });

  // Both halves were created without a parent; addWidget hands them to the splitter. ArrangeLayout
  // may swap their order later.
  Splitter1->addWidget(loSide);
  Splitter1->addWidget(TabControl1);
  loSide->setMinimumSize(cSplitterMinimum, cSplitterMinimum);
  TabControl1->setMinimumSize(cSplitterMinimum, cSplitterMinimum);
  // A splitter's handle 0 is hidden; the one between the two widgets has index 1.
  Splitter1->handle(1)->setCursor(Qt::SplitVCursor);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(200);
  loPins->setEnabled(false);  // until a port is open

  StatusBar1 = Make<QStatusBar>("StatusBar1", this);
  StatusBar1->setSizeGripEnabled(false);
  lblConnection = Make<QLabel>("lblConnection", StatusBar1);
  lblTraffic = Make<QLabel>("lblTraffic", StatusBar1);
  // An ordinary status bar widget, hidden while a temporary message shows; the permanent traffic
  // label stays visible.
  StatusBar1->addWidget(lblConnection, 1);
  StatusBar1->addPermanentWidget(lblTraffic);
  Describe(StatusBar1, "Status");

  FPortRefresh = new QTimer(this);
  // Folder changes can come in bursts. Each one restarts this single-shot timer, so the list is
  // refreshed once, 150 ms after the last change.
  FPortRefresh->setSingleShot(true);
  FPortRefresh->setInterval(cPortRefreshDelayMs);
  connect(FPortRefresh, &QTimer::timeout, this, [this] { GuardedCall([this] { RefreshPortList(); }); });
  FReconnectTimer = new QTimer(this);
  // Repeats from OnHungUp until a reconnect succeeds or the user presses "Connect" with an entry
  // selected. Each tick refreshes the list, and that ends in TryReconnect.
  FReconnectTimer->setInterval(cReconnectRetryMs);
  connect(FReconnectTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { RefreshPortList(); }); });
  StyleBook1 = new QObject(this);
  StyleBook1->setObjectName("StyleBook1");

  // --- render boxes: design properties, handlers, then their one-time set-up ---
  for (TRenderBoxFmx* box : {rbActClr, rbMain}) {
    box->SetDrawMode(dmNone);
    box->SetShowCenter(false);
  }
  rbMain->SetOnRender([this](QObject* s, TBitmap& b) { GuardedCall([&] { rbMainRender(s, b); }); });
  rbMain->SetOnRenderCanvasResize([this](TBitmap& b) { GuardedCall([&] { rbMainRenderCanvasResize(b); }); });
  rbMain->SetOnResize([this](QObject* s) { GuardedCall([&] { rbMainResize(s); }); });
  rbMain->SetOnMouseMove(
      [this](QObject* s, TShiftState sh, float x, float y) { GuardedCall([&] { rbMainMouseMove(s, sh, x, y); }); });
  rbMain->SetOnMouseUp([this](QObject* s, TMouseButton b, TShiftState sh, float x, float y) {
    GuardedCall([&] { rbMainMouseUp(s, b, sh, x, y); });
  });
  rbMain->SetOnLongTimeDown([this](QObject* s, float x, float y) { GuardedCall([&] { rbMainLongTimeDown(s, x, y); }); });
  rbActClr->SetOnRender([this](QObject* s, TBitmap& b) { GuardedCall([&] { rbActClrRender(s, b); }); });
  rbActClr->SetOnMouseDown([this](QObject* s, TMouseButton b, TShiftState sh, float x, float y) {
    GuardedCall([&] { rbActClrMouseDown(s, b, sh, x, y); });
  });
  for (TRenderBoxFmx* box : {rbActClr, rbMain}) {
    box->SetColor(cBoxColor);
    box->Loaded();
  }

  // --- handlers; Qt must never see an exception leave a slot ---
  connect(btnDiscover, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnDiscoverClick(); }); });
  connect(btnConnect, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnConnectClick(); }); });
  connect(btnSend, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnSendClick(); }); });
  connect(btnGetAnalogInfo, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnGetAnalogInfoClick(); }); });
  connect(ckbxReceiveLog, &QCheckBox::toggled, this, [this] { GuardedCall([this] { ckbxReceiveLogChange(); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { GuardedCall([this] { Timer1Timer(); }); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { GuardedCall([this] { SpeedButton1Click(); }); });
  connect(btnSaveLog, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnSaveLogClick(); }); });
  // Enter in the send box sends, as "Send" does (see eventFilter).
  ceSendStr->lineEdit()->installEventFilter(this);
  connect(FPinGroup, &QButtonGroup::idClicked, this, [this](int id) { GuardedCall([&] { RadioButton1Click(id); }); });
  // A toggle by the pointer raises both the switching and the click event, and each sends.
  connect(Switch1, &QCheckBox::toggled, this, [this] { GuardedCall([this] { Switch1Click(); }); });
  connect(Switch1, &QCheckBox::clicked, this, [this] { GuardedCall([this] { Switch1Click(); }); });
  connect(TrackBar3, &QSlider::valueChanged, this, [this] { GuardedCall([this] { TrackBar3Change(); }); });
  connect(btnRgbTest, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnRgbTestClick(); }); });
  connect(lblTellimorn, &THitLabel::clicked, this, [this] { GuardedCall([this] { lblTellimornClick(); }); });
  // idToggled is raised for the button going off as well as for the one going on, and the flag is
  // ignored, so one change runs ValueLevelChange twice. The old button reports first, which leaves
  // the new level in force.
  connect(FValueGroup, &QButtonGroup::idToggled, this,
          [this](int id, bool) { GuardedCall([&] { ValueLevelChange(id); }); });
}

void TMainForm::FormCreate() {
  TabControl1->setCurrentIndex(0);
  lblTellimorn->SetHitTest(true);
  // Agrees with the "D,13,0" in the send box, so the switch and the track bar have a target before
  // a pin button is clicked.
  FPinID = 13;
  FValueLevel = 255;
  if (ckbxReceiveLog->isChecked())
    Timer1->start();
  else
    Timer1->stop();
  // The send history and the port last connected to, from the last run.
  auto settings = OpenSettings();
  const QStringList history = settings->value("send/history").toStringList();
  // Each call puts its text on top, so the saved list is replayed from its end: for X, Y it adds
  // Y, then X, and X is first again.
  for (auto it = history.crbegin(); it != history.crend(); ++it) AddToSendHistory(*it);
  // The box starts on "D,13,0" as laid out, also when the history has pushed that item out.
  ceSendStr->setCurrentIndex(ceSendStr->findText("D,13,0"));
  // findText gave -1, which left the box without a current item, so the text is put in the edit
  // line without becoming an entry.
  if (ceSendStr->currentIndex() < 0) ceSendStr->setEditText("D,13,0");
  // Has to be read before btnDiscoverClick, which preselects this entry.
  FLastPortEntry = settings->value("port/last").toString();
  GuardedCall([this] { btnDiscoverClick(); });
  UpdateStatus();
}

void TMainForm::FormDestroy() {
  // Cleared first, so that a finished write reported during the shutdown takes no further sweep
  // step.
  FSweepRunning = false;
  FWorker->Detach();
  CloseSerialPort();
  FWorker.reset();  // joins its threads; no signal reaches the form after this
  // The wheel bitmap is freed with its box after this; end the kept mapping first.
  UnmapMainBitData();
}

void TMainForm::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  ArrangeLayout();
}

// A window higher than wide has the side panel above the tabs; otherwise the tabs are on the left
// and the panel on the right. A client area 600 high in portrait gives the panel 300 and the tabs
// 600 - 300 - 17 = 283. Each resize divides the space afresh, so a handle position set by the user
// lasts until the next one.
void TMainForm::ArrangeLayout() {
  const QRect client = ClientRect();
  const int w = client.width();
  const int h = client.height();
  Splitter1->setGeometry(0, 0, w, h);
  if (StatusBar1 != nullptr) StatusBar1->setGeometry(0, h, w, height() - h);
  if (w < h) {
    Splitter1->setOrientation(Qt::Vertical);
    // insertWidget moves a widget that is already in the splitter, so this changes the order and
    // adds nothing.
    Splitter1->insertWidget(0, loSide);
    const int side = h / 2;
    Splitter1->setSizes({side, std::max(0, h - side - cSplitterSize)});
    Splitter1->handle(1)->setCursor(Qt::SplitVCursor);
  } else {
    Splitter1->setOrientation(Qt::Horizontal);
    Splitter1->insertWidget(0, TabControl1);
    const int side = w / 2;
    Splitter1->setSizes({std::max(0, w - side - cSplitterSize), side});
    Splitter1->handle(1)->setCursor(Qt::SplitHCursor);
  }
}

// ---------------------------------------------------------------------------------------
// Command protocol

// The line leaves through the writer thread, in order with every other line and pause.
// Without an open port it is dropped, silently on the wire; the status bar says so.
void TMainForm::SendCommand(const QString& aText) {
  if (aText.isEmpty()) return;
  if (!SerialLink().IsOpen()) {
    ShowStatus(QString("Not sent, no port is open: %1").arg(aText));
    return;
  }
  // Carriage return and line feed end each line. The bytes may go out later than this call, so the
  // sent count is refreshed again in OnWritesDone.
  FWorker->Write(AnsiStringFromText(aText + QChar(13) + QChar(10)));
  UpdateStatus();
}

// The switch and the track bar address the chosen pin, or every pin 2..13 with "All".
void TMainForm::SendPinValue(uint8_t aValue) {
  // Value 255 with pin 7 chosen sends "D,7,255"; with "All" ticked it sends twelve lines,
  // "D,2,255" to "D,13,255". The send box then shows the last line, also when no port is open, but
  // the line does not enter the history.
  QString last;
  if (ckbxSwitchAll->isChecked()) {
    for (int pin = 2; pin <= 13; ++pin) {
      last = QString("D,%1,%2").arg(pin).arg(aValue);
      SendCommand(last);
    }
  } else {
    last = QString("D,%1,%2").arg(FPinID).arg(aValue);
    SendCommand(last);
  }
  ceSendStr->setEditText(last);
}

void TMainForm::btnDiscoverClick() {
  // Cleared before the listing, so that finding no ports leaves an empty list.
  ListBox1->clear();
  QStringList ports;
  ListSerialPorts(ports);
  if (ports.isEmpty()) return;
  // The port last connected to is preselected when it is listed, else the first entry.
  FillPortList(ports, FLastPortEntry);
}

// Replaces the list's entries by aPorts (names as the link lists them) and selects the
// entry aSelect, or the first one when aSelect is not listed.
void TMainForm::FillPortList(const QStringList& aPorts, const QString& aSelect) {
  // Rebuilding passes through selections that exist only in between; blocking keeps them from
  // raising signals.
  const QSignalBlocker block(ListBox1);
  ListBox1->clear();
  for (const QString& name : aPorts) {
    // Drops the first three characters, so "COM5" is listed as "5", which btnConnectClick can read
    // as a number. The list box owns the item.
    auto* item = new QListWidgetItem(name.mid(3), ListBox1);
    const QString description = QString::fromStdString(SerialLink().PortDescription(name.toStdString()));
    item->setData(cPortDescriptionRole, description);
    if (!description.isEmpty()) {
      item->setToolTip(description);
      item->setData(Qt::AccessibleTextRole, item->text() + " " + description);
    }
  }
  const auto found = ListBox1->findItems(aSelect, Qt::MatchExactly);
  ListBox1->setCurrentRow(found.isEmpty() || aSelect.isEmpty() ? 0 : ListBox1->row(found.front()));
}

// Ports appeared or went: the list follows, keeping the selected entry where it is still
// listed, and a port lost to a hang-up is reconnected once it is back.
void TMainForm::RefreshPortList() {
  QStringList ports;
  ListSerialPorts(ports);
  QStringList shown;
  // The entry texts are compared in order and the list is rebuilt only on a difference, so
  // repeated refreshes leave the user's selection alone.
  for (int i = 0; i < ListBox1->count(); ++i) shown.append(ListBox1->item(i)->text());
  QStringList listed;
  for (const QString& name : ports) listed.append(name.mid(3));
  if (listed != shown) {
    // With nothing selected, for instance after the list was empty, the port last connected to is
    // the one to look for.
    const QString selected = ListBox1->currentItem() != nullptr ? ListBox1->currentItem()->text() : FLastPortEntry;
    if (ports.isEmpty())
      ListBox1->clear();
    else
      FillPortList(ports, selected.isEmpty() ? FLastPortEntry : selected);
  }
  // Called even when the list has not changed, because a port may be listed at one tick and
  // openable only at a later one.
  TryReconnect();
}

void TMainForm::WatchPortFolders() {
  const auto* system = dynamic_cast<const TSystemSerialPortDirectory*>(&SerialLink().PortDirectory());
  if (system == nullptr) return;  // a fixed table does not change by itself
  FPortWatcher = new QFileSystemWatcher(this);
  const TSystemSerialPortDirectory::TRoots& roots = system->Roots();
  // The link folder may not exist yet: its parent tells when it is created.
  const QString links = QString::fromStdString(roots.LinkFolder);
  const QString linksParent = links.isEmpty() ? QString() : QFileInfo(links).path();
  for (const QString& folder : {QString::fromStdString(roots.DevDir), links, linksParent})
    if (!folder.isEmpty() && QFileInfo::exists(folder)) FPortWatcher->addPath(folder);
  connect(FPortWatcher, &QFileSystemWatcher::directoryChanged, this, [this, links] {
    // The watcher drops a folder that is deleted, so the link folder has to be added again when it
    // is back; a change in its parent leads here.
    if (!links.isEmpty() && !FPortWatcher->directories().contains(links) && QFileInfo::exists(links))
      FPortWatcher->addPath(links);
    FPortRefresh->start();
  });
}

// Shared by "Connect" and the automatic reconnect. A failed open returns before the form's state
// is touched. After a successful one the port is configured before Attach, so the worker takes
// over a port that already has its settings.
bool TMainForm::OpenPort(int32_t aPort) {
  if (!OpenSerialPort(aPort)) return false;
  if (ckbxReceiveLog->isChecked()) Timer1->start();
  ConfigureSerialPort(cBaud);
  loPins->setEnabled(true);
  FConnectedPort = aPort;
  FWorker->Attach();
  return true;
}

// Lets the worker go of the port, then closes it.
void TMainForm::ClosePort() {
  // The sweep ends first, so no further colour is queued for a port that is going away. Timer1 and
  // the pin panel are left to the callers.
  StopSweep("the port was closed");
  FWorker->Detach();
  CloseSerialPort();
  FConnectedPort = -1;
}

void TMainForm::btnConnectClick() {
  if (ListBox1->currentRow() < 0) return;
  FLostPort = -1;  // the user chose: no reconnect to a port lost before
  FReconnectTimer->stop();
  ClosePort();
  Timer1->stop();
  const QString entry = ListBox1->currentItem()->text();
  UpdateStatus();
  // Can throw EConvertError; by then the old port is closed and the status bar already says so.
  const int32_t port = StrToInt(entry);
  if (OpenPort(port)) {
    // Remembered on success only, so a failed attempt does not change which port is preselected
    // next time.
    FLastPortEntry = entry;
    OpenSettings()->setValue("port/last", entry);
    UpdateStatus();
  } else {
    ShowStatus(QString("COM%1 did not open").arg(port));
  }
}

// The far side is gone: the port is closed and the pins disabled as before a connect; the
// same port number is opened again by itself once it is listed again.
void TMainForm::OnHungUp() {
  // No port is held, so a late report has nothing to close.
  if (FConnectedPort < 0) return;
  // Copied before ClosePort, which resets FConnectedPort to -1.
  const int32_t lost = FConnectedPort;
  Timer1->stop();
  ClosePort();
  loPins->setEnabled(false);
  FLostPort = lost;
  FReconnectTimer->start();
  UpdateStatus();
}

void TMainForm::TryReconnect() {
  // Both conditions count: there must be a lost port, and no other may be open.
  if (FLostPort < 0 || SerialLink().IsOpen()) return;
  const QString name = QString("COM%1").arg(FLostPort);
  QStringList ports;
  ListSerialPorts(ports);
  if (!ports.contains(name, Qt::CaseInsensitive)) return;
  const int32_t port = FLostPort;
  if (!OpenPort(port)) return;  // listed but not yet openable: the retry timer comes again
  // Cleared only after the open succeeded, so a failed attempt leaves the loss on record for the
  // next tick.
  FLostPort = -1;
  FReconnectTimer->stop();
  const auto found = ListBox1->findItems(QString::number(port), Qt::MatchExactly);
  if (!found.isEmpty()) ListBox1->setCurrentItem(found.front());
  UpdateStatus();
  ShowStatus(QString("Reconnected to COM%1").arg(port));
}

void TMainForm::btnSendClick() {
  const QString text = ceSendStr->currentText();
  // Text entered without an open port is dropped by SendCommand but still enters the history.
  SendCommand(text);
  AddToSendHistory(text);
}

// Most recent first, no duplicates, at most 50; kept in the settings store between runs.
void TMainForm::AddToSendHistory(const QString& aText) {
  if (aText.isEmpty()) return;
  const QSignalBlocker block(ceSendStr);
  // An earlier copy is removed before the text goes in at the top: sending B with the list A, B, C
  // gives B, A, C.
  for (int i = ceSendStr->findText(aText, Qt::MatchExactly | Qt::MatchCaseSensitive); i >= 0;
       i = ceSendStr->findText(aText, Qt::MatchExactly | Qt::MatchCaseSensitive))
    ceSendStr->removeItem(i);
  ceSendStr->insertItem(0, aText);
  while (ceSendStr->count() > cSendHistoryMax) ceSendStr->removeItem(ceSendStr->count() - 1);
  ceSendStr->setCurrentIndex(0);
  QStringList history;
  // The whole box is stored, including those of the initial "D,pin,0" items that are still in it.
  for (int i = 0; i < ceSendStr->count(); ++i) history.append(ceSendStr->itemText(i));
  OpenSettings()->setValue("send/history", history);
}

void TMainForm::btnGetAnalogInfoClick() {
  QString last;
  // Sends six lines, "A,0,1" to "A,5,1", and leaves the last one in the send box.
  for (int input = 0; input <= 5; ++input) {
    last = QString("A,%1,%2").arg(input).arg(1);
    SendCommand(last);
  }
  ceSendStr->setEditText(last);
}

void TMainForm::ckbxReceiveLogChange() {
  if (ckbxReceiveLog->isChecked()) {
    Timer1->start();
  } else {
    Timer1->stop();
    // Bytes that arrive from now on stay in the driver's queue for the next check.
    FWorker->CancelRead();
  }
}

// Each tick asks the reader for one poll; a poll still running (the board is silent and
// the read waits for its time-out) makes the tick do nothing, as a blocking read would.
void TMainForm::Timer1Timer() { FWorker->RequestRead(); }

void TMainForm::OnReceived(const QByteArray& aBytes) {
  // Counted before the check box is tested, so bytes of a poll that was under way when "Receive"
  // was switched off still enter the total, though not the log.
  FBytesReceived += static_cast<uint64_t>(aBytes.size());
  UpdateStatus();
  const QString text = TextFromAnsiString(std::string(aBytes.constData(), static_cast<size_t>(aBytes.size())));
  if (!ckbxReceiveLog->isChecked()) return;
  // Each received chunk is one entry here and one paragraph in the memo. btnSaveLogClick writes
  // these entries, not the memo's text, so the two have to be filled and cleared together.
  FLogEntries.push_back(text);
  Memo1->appendPlainText(text);
}

void TMainForm::SpeedButton1Click() {
  Memo1->clear();
  FLogEntries.clear();
}

// The log's lines as shown, into a text file chosen with the save dialog; written to a
// temporary file beside it and renamed into place, so a failed save leaves no half file.
void TMainForm::btnSaveLogClick() {
  TFileDialogRequest request;
  request.Title = "Save log";
  request.Filter = "Text files|*.txt|All files|*.*";
  request.FileName = "log.txt";
  request.DefaultExt = "txt";
  if (!ExecuteSaveDialog(request)) return;
  const QString file = QString::fromStdString(request.FileName);
  QSaveFile out(file);
  QByteArray bytes;
  for (const QString& entry : FLogEntries) {
    bytes += entry.toLatin1();
    bytes += '\n';
  }
  // The tests run left to right and stop at the first failure, so a short write is never committed
  // to the chosen file.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    ShowStatus(QString("The log was not saved: %1").arg(out.errorString()));
    return;
  }
  ShowStatus(QString("Log saved to %1").arg(file));
}

void TMainForm::OnWritesDone() {
  UpdateStatus();
  // The idle test holds the sweep back while lines are still queued, so commands sent by hand in
  // between go out before the next colour.
  if (FSweepRunning && FWorker->IsWriterIdle()) SweepStep();
}

// Shows for 5 seconds in place of the connection text, which then comes back by itself.
void TMainForm::ShowStatus(const QString& aText) { StatusBar1->showMessage(aText, 5000); }

QString TMainForm::ConnectionText() const { return lblConnection->text(); }
QString TMainForm::TrafficText() const { return lblTraffic->text(); }

// An open port takes precedence over a lost one; FLostPort matters here only while nothing is
// open.
void TMainForm::UpdateStatus() {
  QString connection;
  if (SerialLink().IsOpen())
    connection = QString("COM%1  %2  connected")
                     .arg(FConnectedPort)
                     .arg(QString::fromStdString(SerialLink().DevicePath()));
  else if (FLostPort >= 0)
    connection = QString("COM%1  disconnected, reconnects when it is back").arg(FLostPort);
  else
    connection = "not connected";
  lblConnection->setText(connection);
  lblTraffic->setText(QString("sent %1 B  received %2 B").arg(FWorker->BytesSent()).arg(FBytesReceived));
}

void TMainForm::RadioButton1Click(int aTag) {
  // Choosing a pin also sends at once: D7 with the switch on sends "D,7,255". With "All" ticked
  // the value goes to pins 2 to 13 instead.
  FPinID = static_cast<uint8_t>(aTag);
  Switch1Click();
}

void TMainForm::Switch1Click() { SendPinValue(Switch1->isChecked() ? 255 : 0); }

// The slider's range is 0 to 255, so the mask leaves the value as it is.
void TMainForm::TrackBar3Change() { SendPinValue(static_cast<uint8_t>(TrackBar3->value() & 0xFF)); }

void TMainForm::lblTellimornClick() { throw std::runtime_error("Not supported!"); }

// ---------------------------------------------------------------------------------------
// Colour picker

bool TMainForm::IsRenderBox(const QObject* aSender) {
  // Compares the sender's own class name, ignoring case; a subclass with its own meta-object would
  // not match.
  return aSender != nullptr &&
         QString::fromLatin1(aSender->metaObject()->className()).compare("TRenderBoxFMX", Qt::CaseInsensitive) == 0;
}

void TMainForm::UnmapMainBitData() {
  // Ends a kept mapping once: the flag and the owner are cleared, so a repeated call does nothing.
  // The bitmap must still exist at this point.
  if (FMainBitDataMapped && FMainBitDataOwner != nullptr) FMainBitDataOwner->Unmap(FMainBitData);
  FMainBitDataMapped = false;
  FMainBitDataOwner = nullptr;
}

void TMainForm::rbMainRender(QObject*, TBitmap& RenderBmp) {
  TRastPainter::Instance()->Paint_HueSaturationCircle(&RenderBmp, FValueLevel, cWheelBackground);
}

void TMainForm::rbMainRenderCanvasResize(TBitmap& RenderBmp) {
  // The old mapping is ended before a new one is made. The new one stays open so that picks during
  // a drag can read pixels without mapping the bitmap each time. If Map fails, the flag stays
  // false and GetBitDataPixels goes through GetPixels.
  UnmapMainBitData();
  if (RenderBmp.Map(TMapAccess::Read, FMainBitData)) {
    FMainBitDataMapped = true;
    FMainBitDataOwner = &RenderBmp;
  }
}

void TMainForm::rbMainResize(QObject*) { rbMain->Render(); }

// Maps the bitmap for a single pixel. A null bitmap or a failed Map gives 0, which PickWheelPixel
// passes on as red, green and blue 0.
TAlphaColor TMainForm::GetPixels(TBitmap* aBmp, int32_t X, int32_t Y) {
  if (aBmp == nullptr) return 0;
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Read, data)) return 0;
  const TAlphaColor c = data.GetPixel(X, Y);
  aBmp->Unmap(data);
  return c;
}

TAlphaColor TMainForm::GetBitDataPixels(const TBitmapData& aBitData, int32_t X, int32_t Y) {
  TBitmap* bmp = rbMain->RenderCanvas();
  // The kept mapping is live only while the bitmap still has the size it was mapped at.
  if (FMainBitDataMapped && bmp == FMainBitDataOwner && bmp != nullptr && aBitData.Width == bmp->Width() &&
      aBitData.Height == bmp->Height() && aBitData.Data == bmp->Bits())
    return aBitData.GetPixel(X, Y);
  return GetPixels(bmp, X, Y);
}

void TMainForm::PickWheelPixel(int32_t x, int32_t y) {
  const TBitmap* bmp = rbMain->RenderCanvas();
  // Positions outside the wheel bitmap (a drag that left the box, a stale last pick after
  // a shrink) are ignored rather than read out of bounds.
  if (bmp == nullptr || x < 0 || y < 0 || x >= bmp->Width() || y >= bmp->Height()) return;
  const TAlphaColor c = GetBitDataPixels(FMainBitData, x, y);
  SetActColor(MakeColor(AlphaColorR(c), AlphaColorG(c), AlphaColorB(c)));
  // Kept so that ValueLevelChange can pick the same spot again at another brightness.
  LastPickX = x;
  LastPickY = y;
}

void TMainForm::rbMainMouseMove(QObject* Sender, TShiftState, float X, float Y) {
  const int32_t x = Round(X);
  const int32_t y = Round(Y);
  if (!IsRenderBox(Sender)) return;
  // An exact comparison: a drag with Shift held or with a second button down picks nothing. The
  // state is read from the box, not from the argument, because rbMainLongTimeDown sets it there.
  if (rbMain->MouseShift() == TShiftState{ssLeft}) PickWheelPixel(x, y);
}

void TMainForm::rbMainMouseUp(QObject* Sender, TMouseButton, TShiftState, float X, float Y) {
  const int32_t x = Round(X);
  const int32_t y = Round(Y);
  if (IsRenderBox(Sender)) PickWheelPixel(x, y);
}

void TMainForm::rbMainLongTimeDown(QObject*, float X, float Y) {
  // The moves that follow count as a left-button drag, also for a touch press.
  rbMain->SetMouseShift(TShiftState{ssLeft});
  // The shorter side is taken as the wheel's diameter.
  const int32_t size = Round(std::min(rbMain->width(), rbMain->height()));
  // Here the colour is calculated from the position and not read from a pixel, and LastPickX and
  // LastPickY keep their old values.
  PointToHueSaturation(size, Round(X), Round(Y), FHueLevel, FSaturationLevel);
  uint8_t r = 0, g = 0, b = 0;
  TRastManager::Instance()->ColorHSV2RGB(FHueLevel, FSaturationLevel, FValueLevel, r, g, b);
  SetActColor(MakeColor(r, g, b));
}

void TMainForm::PointToHueSaturation(int32_t aSize, int32_t X, int32_t Y, uint16_t& aHue, uint8_t& aSat) {
  // Size 200 gives rad 100 with the centre at (100, 100). For the point (100, 80) dx is 0 and dy
  // is 20, so the angle is 90, the hue 450 - 360 = 90 and the saturation 20 * 255 / 100 = 51.
  const int32_t rad = aSize / 2;
  const int32_t dx = X - rad;
  const int32_t dy = rad - Y;  // up positive
  const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / std::numbers::pi;
  // atan2 gives -180 to 180 degrees, so the sum lies between 180 and 540 and one subtraction is
  // enough. A point due right of the centre gives 360, not 0.
  int32_t hue = Round(angle + 360.0);
  if (hue > 360) hue -= 360;
  aHue = static_cast<uint16_t>(hue);
  const int32_t dist = Round(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  // Points on or beyond the rim get full saturation. The test also catches rad = 0, so the
  // division is not reached with a zero divisor.
  aSat = dist >= rad ? 255 : static_cast<uint8_t>(MulDivRound(dist, 255, rad));
  // Without saturation the hue has no effect on the colour and is set to 0.
  if (aSat == 0) aHue = 0;
}

void TMainForm::ValueLevelChange(int aTag) {
  // The table is indexed with the tags 0 to 3; other ids are ignored.
  if (aTag < 0 || aTag > 3) return;
  FValueLevel = ValueLevelTable[aTag];
  // Rendered before the pick, because the pick reads its colour back from the wheel's bitmap.
  rbMain->Render();
  PickWheelPixel(LastPickX, LastPickY);
}

void TMainForm::SetActColor(TAlphaColor Value) {
  // Stored even when the change is too small to send, so the swatch takes the exact colour at its
  // next render, while its text shows the last accepted steps.
  FActColor = Value;
  const int qR = Quantise(AlphaColorR(Value));
  const int qG = Quantise(AlphaColorG(Value));
  const int qB = Quantise(AlphaColorB(Value));
  // Measured against the last accepted colour, not the last one offered, so small moves add up.
  // Starting from 0, a channel at 49 quantises to 25 and is ignored; at 50 the difference is 50
  // and the colour goes through. One channel over the threshold is enough, and the three are then
  // updated together.
  if (std::abs(qR - FPriR) <= cColorStep && std::abs(qG - FPriG) <= cColorStep && std::abs(qB - FPriB) <= cColorStep)
    return;
  FActR = FPriR = static_cast<uint8_t>(qR);
  FActG = FPriG = static_cast<uint8_t>(qG);
  FActB = FPriB = static_cast<uint8_t>(qB);
  rbActClr->Render();
  // The pins are read before the first line is queued, so an unreadable pin number throws before
  // part of a colour is sent.
  const int32_t pinR = PinOf(cbR);
  const int32_t pinG = PinOf(cbG);
  const int32_t pinB = PinOf(cbB);
  // The swatch is up to date by now. Returning here also spares the user SendCommand's "Not sent"
  // message while picking colours without a port.
  if (!SerialLink().IsOpen()) return;
  // The pauses are the writer's: the board gets them between the lines, the window none.
  SendCommand(QString("D,%1,%2").arg(pinR).arg(FActR));
  FWorker->Pause(cSendPause);
  SendCommand(QString("D,%1,%2").arg(pinG).arg(FActG));
  FWorker->Pause(cSendPause);
  SendCommand(QString("D,%1,%2").arg(pinB).arg(FActB));
  FWorker->Pause(cSendPause);
}

void TMainForm::rbActClrRender(QObject*, TBitmap& RenderBmp) {
  TCanvas& canvas = RenderBmp.Canvas();
  if (!canvas.BeginScene()) return;
  canvas.Fill.Kind = TBrushKind::Solid;
  canvas.Fill.Color = FActColor;
  canvas.FillRect(TRectF{0, 0, static_cast<float>(RenderBmp.Width()), static_cast<float>(RenderBmp.Height())}, 1);
  // A width of three per number keeps the text's length constant: 250, 25 and 0 give "(250, 25,
  // 0)".
  const std::string text = QString::asprintf("(%3d,%3d,%3d)", FActR, FActG, FActB).toStdString();
  // False because the scene has already been begun here and is ended below.
  DrawSwatchText(canvas, text, false);
  canvas.EndScene();
}

void TMainForm::DrawSwatchText(TCanvas& aCanvas, const std::string& aText, bool doBeginScene) {
  if (doBeginScene && !aCanvas.BeginScene()) return;
  aCanvas.Fill.Kind = TBrushKind::Solid;
  aCanvas.Fill.Color = TAlphaColors::White;
  const TRectF r{0, 0, aCanvas.TextWidth(aText), aCanvas.TextHeight(aText)};
  aCanvas.FillText(r, aText, false, 1, {}, TTextAlign::Leading, TTextAlign::Leading);
  if (doBeginScene) aCanvas.EndScene();
}

// A click redraws the swatch, which also brings in a colour that SetActColor stored but found too
// close to the last one to send.
void TMainForm::rbActClrMouseDown(QObject*, TMouseButton, TShiftState, float, float) { rbActClr->Render(); }

// The sweep through the colour cube runs one colour at a time: the next colour is offered
// once the writer has sent the last one's lines and pauses, so the window stays live, the
// status bar shows the progress, and a second click stops it after the current colour.
void TMainForm::btnRgbTestClick() {
  if (FSweepRunning) {
    // The click sets a flag only; SweepStep tests it before it takes the next colour.
    FSweepStopAsked = true;
    ShowStatus("Colour test: stopping after this colour");
    return;
  }
  // Without a port no lines would be queued, so there would be no finished writes to pace the
  // sweep.
  if (!SerialLink().IsOpen()) return;
  FSweepRunning = true;
  FSweepStopAsked = false;
  FSweepIndex = 0;
  SweepStep();
}

void TMainForm::SweepStep() {
  // Gives 25, the same as cColorStep, so the channels run from 0 to 225 and quantising leaves them
  // unchanged.
  const int step = 255 / 10;
  // Loops because a colour too close to the last one sends nothing, and no finished write would
  // then bring on the next step. Starting from black, colours 0 and 1 (blue 0 and 25) are passed
  // over and colour 2 (blue 50) is sent; the method then returns until OnWritesDone calls it
  // again.
  while (FSweepRunning) {
    if (FSweepStopAsked) return StopSweep("stopped");
    if (FSweepIndex >= cSweepColours) return StopSweep("finished");
    // R outermost, B innermost.
    const int i = FSweepIndex / 100, j = FSweepIndex / 10 % 10, k = FSweepIndex % 10;
    // Advanced before the colour is offered, so from here on it is the count of colours taken, as
    // the status texts show it.
    ++FSweepIndex;
    SetActColor(MakeColor(static_cast<uint8_t>(i * step), static_cast<uint8_t>(j * step),
                          static_cast<uint8_t>(k * step)));
    // Shown without a time-out, so the progress stays until the next message replaces it.
    StatusBar1->showMessage(
        QString("Colour test: colour %1 of %2 (click Test to stop)").arg(FSweepIndex).arg(cSweepColours));
    if (!FWorker->IsWriterIdle()) return;  // this colour was sent: go on once it is out
  }
}

void TMainForm::StopSweep(const QString& aWhy) {
  // ClosePort calls this whether or not a sweep runs; without one, even the status message must
  // stay as it is.
  if (!FSweepRunning) return;
  FSweepRunning = false;
  FSweepStopAsked = false;
  ShowStatus(QString("Colour test %1 after %2 of %3 colours").arg(aWhy).arg(FSweepIndex).arg(cSweepColours));
}
