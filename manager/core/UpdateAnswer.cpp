// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/UpdateAnswer.h"

#include <QSet>
#include <QString>
#include <QXmlStreamReader>
#include <vector>

#include "common/VersionNumber.h"

const std::array<const char*, 5> UpdateLevelElements = {"newversion", "majorupdate", "minorupdate",
                                                        "experimentalupdate", "betaversion"};

namespace {

// The deepest element that matters: root / program / "versions" / level.
constexpr size_t DeepestFrame = 4;

// One open element on the way from the root. Only elements that are the first of their name
// below their parent, all the way up, lie on a path that counts.
struct Frame {
    QString path;  // below the root, "client/versions/majorupdate"; empty for the root
    bool counts = true;
    QSet<QString> childNames;
    QString text;
};

QStringList WantedPaths() {
    QStringList paths = {"interval", "info"};
    for (const char* program : {"client", "server", "razuzozavager"}) {
        for (const char* level : UpdateLevelElements) {
            paths << QString("%1/versions/%2").arg(program, level);
        }
    }
    return paths;
}

void Store(const QString& path, const QString& text, UpdateAnswer& answer) {
    static const QStringList wanted = WantedPaths();
    const qsizetype index = wanted.indexOf(path);
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (index == 0) answer.interval = isNumber ? number : 7;
    if (index == 1) answer.info = isNumber ? number : 0;
    if (index < 2) return;
    const qsizetype version = index - 2;
    answer.versions[version / 5][version % 5] = vnt::VersionToInt(3, text.toStdString());
}

Frame Child(std::vector<Frame>& open, const QString& name) {
    Frame frame;
    if (open.empty()) return frame;
    Frame& parent = open.back();
    const bool first = !parent.childNames.contains(name);
    parent.childNames.insert(name);
    frame.counts = parent.counts && first;
    frame.path = parent.path.isEmpty() ? name : parent.path + '/' + name;
    return frame;
}

}  // namespace

std::optional<UpdateAnswer> ReadUpdateAnswer(const QByteArray& document) {
    UpdateAnswer answer;
    QXmlStreamReader reader(document);
    std::vector<Frame> open;
    int deeper = 0;  // open elements below the deepest frame; only their text matters
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (deeper > 0 || open.size() == DeepestFrame)
                    ++deeper;
                else
                    open.push_back(Child(open, reader.name().toString()));
                break;
            case QXmlStreamReader::Characters:
                if (!open.empty()) open.back().text += reader.text();
                break;
            case QXmlStreamReader::EndElement:
                if (deeper > 0) {
                    --deeper;
                } else {
                    if (open.back().counts)
                        Store(open.back().path, open.back().text.trimmed(), answer);
                    open.pop_back();
                }
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) return std::nullopt;
    return answer;
}
