#include "tests/session/FakeKinds.h"

#include <array>
#include <unordered_set>
#include <utility>

namespace {

std::unordered_set<const void*>& aliveSet() {
    static std::unordered_set<const void*> set;
    return set;
}

tpl::Dialog fakeTemplate(int id) {
    tpl::Dialog t;
    t.id = id;
    t.title = QStringLiteral("Fake %1").arg(id);
    t.size = QSize(80, 30);
    t.controls = {{tpl::IDC_STATIC, tpl::Kind::Text, QStringLiteral("test"), QRect(5, 5, 70, 8)},
                  {3, tpl::Kind::Button, QStringLiteral("OK"), QRect(20, 15, 40, 12)}};
    return t;
}

template <int Category, int Index> SinkingDialog* makeFake() {
    return new FakeJokeDialog(fakeTemplateId(Category, Index));
}

template <int Category, int... I>
constexpr std::array<JokeKind, sizeof...(I)> rows(std::integer_sequence<int, I...>) {
    return {JokeKind{Category, I + 1, fakeTemplateId(Category, I + 1), "CFakeDialog",
                     &makeFake<Category, I + 1>}...};
}

const std::vector<JokeKind>& catalogue() {
    static const std::vector<JokeKind> all = [] {
        std::vector<JokeKind> kinds;
        for (const auto& row : rows<0>(std::make_integer_sequence<int, 17>()))
            kinds.push_back(row);
        for (const auto& row : rows<1>(std::make_integer_sequence<int, 12>()))
            kinds.push_back(row);
        for (const auto& row : rows<2>(std::make_integer_sequence<int, 1>()))
            kinds.push_back(row);
        return kinds;
    }();
    return all;
}

const JokeKind kBroken{0, 1, 999, "CBrokenDialog", &makeFake<0, 1>};

} // namespace

FakeJokeDialog::FakeJokeDialog(int templateId) : SinkingDialog(fakeTemplate(templateId)) {
    aliveSet().insert(static_cast<SinkingDialog*>(this));
}

FakeJokeDialog::~FakeJokeDialog() {
    aliveSet().erase(static_cast<SinkingDialog*>(this));
}

int FakeJokeDialog::alive() {
    return static_cast<int>(aliveSet().size());
}

bool FakeJokeDialog::exists(const void* dialog) {
    return aliveSet().count(dialog) != 0;
}

std::span<const JokeKind> fakeCatalogue() {
    return catalogue();
}

const JokeKind& brokenKind() {
    return kBroken;
}

namespace {
QtMessageHandler g_next = nullptr;
}

void quietOffscreenRaise() {
    g_next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg &&
                message == QLatin1String("This plugin does not support raise()"))
                return;
            if (g_next)
                g_next(type, context, message);
        });
}
