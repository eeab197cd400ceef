#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <climits>
#include <optional>

#include "ui/controls.h"
#include "ui/qt/qtpeers.h"
#include "ui/trayicon.h"

namespace hm::ui::qt {

QColor ColorOf(TColor color) {
    const QPalette palette = QApplication::palette();
    switch (color) {
        case TColor::clBtnFace:
            return palette.color(QPalette::Button);
        case TColor::clWindow:
            return palette.color(QPalette::Base);
        case TColor::clWindowText:
            return palette.color(QPalette::WindowText);
        case TColor::clBlue:
            return QColor(0, 0, 255);
    }
    return {};
}

QFont FontOf(const TFont& font) {
    // The declared face where it is installed, else the desktop's own UI
    // font; the size stays the declared one.
    QFont qfont = QApplication::font();
    if (QFontDatabase::families().contains(Q(font.Name), Qt::CaseInsensitive))
        qfont.setFamily(Q(font.Name));
    if (font.Height < 0)
        qfont.setPixelSize(-font.Height);
    return qfont;
}

namespace {

// The widget a control's parent gives its children.
QWidget* ContainerOf(TComponent* parent) {
    if (auto* form = dynamic_cast<TForm*>(parent))
        return WindowOf(*form);
    if (auto* control = dynamic_cast<TWinControl*>(parent))
        return WidgetOf(*control);
    return nullptr;
}

class ControlWidgetAccess {
  public:
    virtual ~ControlWidgetAccess() = default;
    virtual QWidget* Widget() const = 0;
};

// What every control's peer does the same way. W is the widget's class.
template <class Base, class W>
class QtControlPeer : public Base, public ControlWidgetAccess {
  public:
    explicit QtControlPeer(W* widget) : widget_(widget) {}
    ~QtControlPeer() override {
        // Gone already when the parent's widget went first.
        delete widget_.data();
    }

    QWidget* Widget() const override { return widget_.data(); }

    void SetParent(TComponent* parent) override {
        widget_->setParent(ContainerOf(parent));
        widget_->setGeometry(bounds_);
        widget_->setVisible(visible_ && widget_->parentWidget());
    }
    void SetBounds(int left, int top, int width, int height) override {
        bounds_ = QRect(left, top, width, height);
        widget_->setGeometry(bounds_);
    }
    void SetVisible(bool visible) override {
        visible_ = visible;
        widget_->setVisible(visible && widget_->parentWidget());
    }
    void SetEnabled(bool enabled) override { widget_->setEnabled(enabled); }
    void SetCursor(TCursor cursor) override {
        if (cursor == TCursor::crHandPoint) {
            widget_->setCursor(Qt::PointingHandCursor);
        } else {
            widget_->unsetCursor();
        }
    }
    void SetColor(const TColor* color) override {
        // Without a colour of its own the parent shows through.
        widget_->setAutoFillBackground(color != nullptr);
        back_ = color ? std::optional<QColor>(ColorOf(*color)) : std::nullopt;
        ApplyPalette();
    }
    void SetFont(const TFont* font) override {
        // A font with nothing set of its own inherits the parent's.
        widget_->setFont(font ? FontOf(*font) : QFont());
        text_ = font ? std::optional<QColor>(ColorOf(font->Color)) : std::nullopt;
        ApplyPalette();
    }

  protected:
    QPointer<W> widget_;

  private:
    // Only the roles set here are the control's own; the rest come from
    // the parent.
    void ApplyPalette() {
        QPalette palette;
        if (back_)
            palette.setColor(QPalette::Window, *back_);
        if (text_) {
            palette.setColor(QPalette::WindowText, *text_);
            palette.setColor(QPalette::ButtonText, *text_);
        }
        widget_->setPalette(palette);
    }

    QRect bounds_;
    bool visible_ = true;
    std::optional<QColor> back_;
    std::optional<QColor> text_;
};

// ---- Labels ----

class LabelWidget : public QLabel {
  public:
    explicit LabelWidget(TLabel& label) : label_(label) {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMargin(0);
        setIndent(0);
        setTextInteractionFlags(Qt::NoTextInteraction);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            pressed_ = true;
        QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = pressed_ && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint());
        if (event->button() == Qt::LeftButton)
            pressed_ = false;
        QLabel::mouseReleaseEvent(event);
        if (click)
            label_.Click();
    }

  private:
    TLabel& label_;
    bool pressed_ = false;
};

// Breaks lines at blanks only, as the Windows label does: a word longer than
// the width stays whole. Measuring and drawing use the same breaks.
QString WrapAtBlanks(const QFontMetrics& metrics, const QString& text, int width) {
    if (width <= 0)
        return text;
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        bool first = true;
        for (const QString& word : paragraph.split(u' ')) {
            const QString candidate = first ? word : line + u' ' + word;
            if (!first && metrics.horizontalAdvance(candidate) > width) {
                lines << line;
                line = word;
            } else {
                line = candidate;
            }
            first = false;
        }
        lines << line;
    }
    return lines.join(u'\n');
}

class QtLabelPeer : public QtControlPeer<platform::LabelPeer, LabelWidget> {
  public:
    explicit QtLabelPeer(TLabel& label) : QtControlPeer(new LabelWidget(label)) {}
    void SetCaption(std::u16string_view caption) override {
        caption_ = Q(caption);
        Relayout();
    }
    void SetWordWrap(bool wrap) override {
        wrap_ = wrap;
        Relayout();
    }
    void SetBounds(int left, int top, int width, int height) override {
        QtControlPeer::SetBounds(left, top, width, height);
        Relayout();
    }
    void SetFont(const TFont* font) override {
        QtControlPeer::SetFont(font);
        Relayout();
    }
    void SetParent(TComponent* parent) override {
        QtControlPeer::SetParent(parent);
        Relayout();
    }
    TSize TextExtent(std::u16string_view text, int wrapWidth) override {
        // Measured as the lines are broken and drawn, so that drawing at the
        // measured width breaks them the same way again.
        const QFontMetrics metrics(widget_->font());
        const QStringList lines = WrapAtBlanks(metrics, Q(text), wrapWidth).split(u'\n');
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        return {width,
                metrics.height() + static_cast<int>(lines.size() - 1) * metrics.lineSpacing()};
    }

  private:
    void Relayout() {
        widget_->setText(
            WrapAtBlanks(QFontMetrics(widget_->font()), caption_, wrap_ ? widget_->width() : 0));
    }
    QString caption_;
    bool wrap_ = false;
};

// ---- Buttons ----

class QtButtonPeer : public QtControlPeer<platform::ButtonPeer, QPushButton> {
  public:
    explicit QtButtonPeer(TButton& button) : QtControlPeer(new QPushButton()) {
        widget_->setAutoDefault(false);
        QObject::connect(widget_.data(), &QPushButton::clicked, [&button] { button.Click(); });
    }
    void SetCaption(std::u16string_view caption) override { widget_->setText(Q(caption)); }
    void SetDefault(bool isDefault) override { widget_->setDefault(isDefault); }
};

// ---- Panels ----

class PanelWidget : public QWidget {
  public:
    void SetBevels(TBevelCut inner, TBevelCut outer) {
        inner_ = inner;
        outer_ = outer;
        update();
    }
    void SetCaption(const QString& caption) {
        caption_ = caption;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect r = rect();
        // The outer bevel, then the inner one inside it: a raised edge is
        // light at the top and left, a lowered one dark.
        for (TBevelCut cut : {outer_, inner_}) {
            if (cut == TBevelCut::bvNone)
                continue;
            const QColor light = palette().color(QPalette::Light);
            const QColor dark = palette().color(QPalette::Dark);
            const QColor& topLeft = cut == TBevelCut::bvRaised ? light : dark;
            const QColor& bottomRight = cut == TBevelCut::bvRaised ? dark : light;
            painter.setPen(topLeft);
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(bottomRight);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
            r.adjust(1, 1, -1, -1);
        }
        if (!caption_.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(r, Qt::AlignCenter, caption_);
        }
    }

  private:
    TBevelCut inner_ = TBevelCut::bvNone;
    TBevelCut outer_ = TBevelCut::bvNone;
    QString caption_;
};

class QtPanelPeer : public QtControlPeer<platform::PanelPeer, PanelWidget> {
  public:
    explicit QtPanelPeer(TPanel&) : QtControlPeer(new PanelWidget()) {}
    void SetCaption(std::u16string_view caption) override { widget_->SetCaption(Q(caption)); }
    void SetBevels(TBevelCut inner, TBevelCut outer) override { widget_->SetBevels(inner, outer); }
};

// ---- Images ----

class ImageWidget : public QWidget {
  public:
    void SetImage(QImage image) {
        image_ = std::move(image);
        update();
    }
    void SetStretch(bool stretch) {
        stretch_ = stretch;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (stretch_) {
            painter.drawImage(rect(), image_);
        } else {
            painter.drawImage(QPoint(0, 0), image_);
        }
    }

  private:
    QImage image_;
    bool stretch_ = false;
};

class QtImagePeer : public QtControlPeer<platform::ImagePeer, ImageWidget> {
  public:
    explicit QtImagePeer(TImage&) : QtControlPeer(new ImageWidget()) {}
    void SetCaption(std::u16string_view) override {}
    TSize LoadPng(const unsigned char* data, size_t size) override {
        QImage image;
        if (size <= static_cast<size_t>(INT_MAX))
            image.loadFromData(data, static_cast<int>(size), "PNG");
        widget_->SetImage(image);
        return {image.width(), image.height()};
    }
    void SetStretch(bool stretch) override { widget_->SetStretch(stretch); }
};

}  // namespace

QWidget* WidgetOf(TWinControl& control) {
    return dynamic_cast<ControlWidgetAccess&>(control.ControlPeer()).Widget();
}

}  // namespace hm::ui::qt

namespace hm::ui::platform {

std::unique_ptr<LabelPeer> CreateLabelPeer(TLabel& label) {
    return std::make_unique<qt::QtLabelPeer>(label);
}
std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton& button) {
    return std::make_unique<qt::QtButtonPeer>(button);
}
std::unique_ptr<PanelPeer> CreatePanelPeer(TPanel& panel) {
    return std::make_unique<qt::QtPanelPeer>(panel);
}
std::unique_ptr<ImagePeer> CreateImagePeer(TImage& image) {
    return std::make_unique<qt::QtImagePeer>(image);
}

}  // namespace hm::ui::platform
