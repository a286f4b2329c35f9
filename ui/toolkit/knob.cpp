// Elements::Knob: construction of the dial and the texts, the dial mapping, the value text, the
// per-frame reload from the targets, and the writes of a turn or a reset.
#include "toolkit/knob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Elements {

namespace {

constexpr float kDialSize = 26.0f;  // pixels
constexpr float kTextBoxMargin = 4.0f;  // pixels between the dial and the texts
constexpr float kLabelGap = 2.0f;  // pixels between the label and the value text
constexpr float kTextSize = 6.0f;  // a 12-pixel font
const ColorRecord kTextColor {1.0f, 1.0f, 1.0f, 0.8f};

// A float has no digits beyond 10^-38; more fraction digits would only print zeros.
constexpr int32_t kMaxFractionDigits = 38;

std::string printed(const char* format, int digits, double value)
{
    const int n = std::snprintf(nullptr, 0, format, digits, value);
    if (n <= 0)
        return {};
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(&s[0], s.size(), format, digits, value);
    s.resize(size_t(n));
    return s;
}

}  // namespace

std::string formatKnobNumber(float value, int32_t decimals)
{
    const int32_t budget = std::clamp(decimals, 0, kMaxFractionDigits);
    if (value == 0.0f) {
        std::string zero = "0.";
        zero.resize(std::max(zero.size(), size_t(budget) + 1), '0');
        return zero;
    }
    // Characters before the point in fixed notation, the minus sign included.
    const std::string fixed = printed("%.*f", 10, double(value));
    const size_t point = fixed.find('.');
    const int32_t intDigits = int32_t(point == std::string::npos ? fixed.size() : point);
    int32_t k = std::max(budget - intDigits, 0) + (value < 0.0f ? 1 : 0);
    k = std::min(k, kMaxFractionDigits);

    // Rounded in single precision, as the value is held.
    float rounded = value;
    const float scale = std::pow(10.0f, float(k));
    const float scaled = value * scale;
    if (std::isfinite(scaled))
        rounded = std::round(scaled) / scale;
    return printed("%.*f", k, double(rounded));
}

Knob::Knob(Element* parent, std::string label, std::string unit_, float min_, float max_, float defaultValue_,
           float shape_, int decimals_)
    : Element(parent)
{
    name = "Knob";
    direction = Direction::row;
    alignY = Align::center;
    alignX = Align::start;

    dial = new KnobDial(this);
    dial->width = StyleValue(kDialSize);
    dial->height = StyleValue(kDialSize);
    // The dial is a child of the knob and goes with it, so the captured pointer never dangles.
    dial->addEventListener(HandlerKey::onMouseDown, [this](Dynamic::Event& event) {
        if (event.leftButton.held() && Dynamic::isDoubleClick(event.leftButton))
            resetToDefault(event);
    });

    textBox = new Box(this);
    textBox->marginLeft = StyleValue(kTextBoxMargin);
    textBox->alignY = Align::center;
    textBox->alignX = Align::start;

    // Set directly rather than as a printf format, so that a "%" shows as it stands.
    labelText = new Text(textBox);
    labelText->text = std::move(label);
    labelText->color = kTextColor;
    labelText->size = kTextSize;
    labelText->marginBottom = StyleValue(kLabelGap);

    valueText = new Text(textBox);
    valueText->color = kTextColor;
    valueText->size = kTextSize;

    unit = std::move(unit_);
    min = min_;
    max = max_;
    defaultValue = defaultValue_;
    value = defaultValue_;
    shape = shape_;
    decimals = decimals_;
}

void Knob::addTarget(float* target)
{
    if (target == nullptr || std::find(targets.begin(), targets.end(), target) != targets.end())
        return;
    targets.push_back(target);
}

float Knob::valueAt(float position) const
{
    return min + (max - min) * std::pow(position, shape);
}

float Knob::positionOf(float v) const
{
    return std::pow((v - min) / (max - min), 1.0f / shape);
}

std::string Knob::valueTextOf(float v) const
{
    const std::pair<float, std::string>* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const auto& entry : valueLabels) {
        const float distance = std::fabs(entry.first - v);
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = &entry;
            nearestDistance = distance;
        }
    }
    std::string s = formatKnobNumber(v, decimals);
    s += unit;
    s += ' ';
    if (nearest != nullptr)
        s += nearest->second;
    return s;
}

void Knob::beforeDraw(Dynamic::Event& event)
{
    changed = 0;
    resetPending = 0;
    dial->turned = 0;
    if (targets.empty()) {
        valueText->text = "---";
        value = defaultValue;
        lastValue = defaultValue;
        dial->position = positionOf(value);
    } else {
        for (const float* target : targets) {
            if (target != nullptr) {
                value = *target / factor;
                break;
            }
        }
        lastValue = value;
        dial->position = positionOf(value);
        valueText->text = valueTextOf(value);
    }
    Element::beforeDraw(event);
}

void Knob::resetToDefault(Dynamic::Event& event)
{
    value = defaultValue;
    dial->position = positionOf(value);
    resetPending = 1;
    onChange(event);
}

void Knob::writeTargets(float written)
{
    for (float* target : targets) {
        if (target != nullptr && *target != written) {
            *target = written;
            changed = 1;
        }
    }
}

void Knob::onChange(Dynamic::Event& event)
{
    if (!targets.empty()) {
        if (resetPending) {
            // Exactly default x factor, not the dial's round trip; every selected record that
            // differs gets it, whatever the first one shows.
            lastValue = value;
            writeTargets(value * factor);
        } else if (dial->turned) {
            value = valueAt(dial->position);
            if (value != lastValue) {
                lastValue = value;
                changed = 1;
                writeTargets(value * factor);
            }
        }
    }
    resetPending = 0;
    dial->turned = 0;
    Element::onChange(event);
}

}  // namespace Elements
