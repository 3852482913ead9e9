/*
 * Ties a two-knob slider and three labels to a TimeFilterRange, which holds the actual state. Knob
 * moves and releases go to the range, and its stopsChanged signal comes back to showRange, which
 * sets knobs and labels from it. A change made elsewhere therefore shows in the same way as a
 * drag. The range is held by reference and must outlive the view.
 */
#include "ui/lists/DateRangeSliderView.h"

#include "platform/widgets/DoubleSlider.h"
#include "ui/lists/TimeFilterRange.h"

#include <QGridLayout>
#include <QLabel>

namespace {

QLabel* rangeLabel(const char* objectName, const QString& accessibleName, Qt::Alignment alignment)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAccessibleName(accessibleName);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

DateRangeSliderView::DateRangeSliderView(TimeFilterRange& range, QWidget* parent) : QWidget(parent), m_range(range)
{
    setObjectName(QStringLiteral("dateRangeSliderView"));
    m_slider = new DoubleSlider;
    m_slider->setObjectName(QStringLiteral("dateRangeSlider"));
    m_slider->setAccessibleName(QStringLiteral("Time range"));
    m_slider->setRange(TimeFilterRange::kFirstStop, TimeFilterRange::kLastStop);
    m_left = rangeLabel("dateRangeStartLabel", QStringLiteral("Start of the time range"), Qt::AlignLeft);
    m_centre = rangeLabel("dateRangeMiddleLabel", QStringLiteral("Time range"), Qt::AlignHCenter);
    m_right = rangeLabel("dateRangeEndLabel", QStringLiteral("End of the time range"), Qt::AlignRight);

    // The slider and labels were made without a parent; this layout gives them one, and with it an
    // owner.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(0);
    layout->addWidget(m_slider, 0, 0, 1, 3);
    layout->addWidget(m_left, 1, 0);
    layout->addWidget(m_centre, 1, 1);
    layout->addWidget(m_right, 1, 2);
    // Equal stretch keeps the middle label centred under the slider though the side texts differ
    // in length.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);

    // Connected after setRange, so setting the slider's limits cannot write stops into the range.
    connect(m_slider, &DoubleSlider::lowValueChanged, &m_range, &TimeFilterRange::setLoStop);
    connect(m_slider, &DoubleSlider::highValueChanged, &m_range, &TimeFilterRange::setHiStop);
    connect(m_slider, &DoubleSlider::lowKnobReleased, &m_range, &TimeFilterRange::loKnobReleased);
    connect(m_slider, &DoubleSlider::highKnobReleased, &m_range, &TimeFilterRange::hiKnobReleased);
    connect(&m_range, &TimeFilterRange::stopsChanged, this, &DateRangeSliderView::showRange);
    showRange();
}

void DateRangeSliderView::showRange()
{
    m_slider->setValues(m_range.loStop(), m_range.hiStop());
    const QStringList labels = m_range.rangeLabels();
    m_left->setText(labels.at(0));
    m_centre->setText(labels.at(1));
    m_right->setText(labels.at(2));
    // Both stops serve as indexes into this list, so they must lie within it.
    const QList<TimeFilterRange::Stop>& stops = TimeFilterRange::dateLabels();
    m_slider->setAccessibleDescription(
        QStringLiteral("From %1 to %2").arg(stops.at(m_range.loStop()).label, stops.at(m_range.hiStop()).label));
}
