// Carrying the speaker names that a person gave from a meeting's old transcript lines to its new ones.
#include "VornStore/Models.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "VornStore/SpeakerSource.hpp"
#include "Text/Text.hpp"

namespace vorn {

namespace {

// An old line whose name a person gave, with that name in canonical form for matching.
struct GivenName {
  const TranscriptLine* line;
  std::string canonicalName;
};

struct Vote {
  std::string name;  // as the latest contribution spelled it
  double seconds = 0;
  std::string source;  // of the latest contribution
};

struct Decision {
  std::string name;
  std::string source;
};

// The new lines of one side under one shown name.
struct Cluster {
  double total = 0;
  // Keyed by canonical name, so equal seconds resolve to the smaller text by walking in key order.
  std::map<std::string, Vote> votes;
  std::optional<Decision> decision;
};

using ClusterKey = std::tuple<Speaker, std::string>;

// Seconds that two lines share; 0 when either holds a time that is not a number.
double overlapSeconds(const TranscriptLine& a, const TranscriptLine& b) {
  if (std::isnan(a.start) || std::isnan(a.end) || std::isnan(b.start) || std::isnan(b.end)) return 0;
  return std::min(a.end, b.end) - std::max(a.start, b.start);
}

std::optional<Decision> decide(const Cluster& cluster) {
  if (cluster.votes.empty() || !(cluster.total > 0)) return std::nullopt;
  const Vote* winner = nullptr;
  for (const auto& [name, vote] : cluster.votes)
    if (winner == nullptr || vote.seconds > winner->seconds) winner = &vote;
  if (!(winner->seconds / cluster.total >= 0.5)) return std::nullopt;
  return Decision{winner->name, winner->source};
}

}  // namespace

std::vector<TranscriptLine> TranscriptLine::keepingHumanNames(const std::vector<TranscriptLine>& old,
                                                              std::vector<TranscriptLine> lines) {
  std::vector<GivenName> given;
  for (const TranscriptLine& line : old)
    if (SpeakerSource::isHuman(line.speakerSource) && line.speakerLabel)
      given.push_back({&line, text::canonicalForm(*line.speakerLabel)});
  if (given.empty()) return lines;

  // The sums run over new lines in order, then old lines in order, so the comparison with one half is
  // the same for the same input.
  std::map<ClusterKey, Cluster> clusters;
  std::vector<Cluster*> clusterOfLine;
  clusterOfLine.reserve(lines.size());
  for (const TranscriptLine& line : lines) {
    Cluster& cluster = clusters[ClusterKey{line.speaker, text::canonicalForm(line.displaySpeaker())}];
    clusterOfLine.push_back(&cluster);
    const double length = line.end - line.start;
    if (length > 0) cluster.total += length;
    for (const GivenName& name : given) {
      if (name.line->speaker != line.speaker) continue;
      const double overlap = overlapSeconds(*name.line, line);
      if (!(overlap > 0)) continue;
      Vote& vote = cluster.votes[name.canonicalName];
      vote.name = *name.line->speakerLabel;
      vote.seconds += overlap;
      vote.source = *name.line->speakerSource;
    }
  }

  bool anyDecision = false;
  for (auto& [key, cluster] : clusters) {
    cluster.decision = decide(cluster);
    anyDecision = anyDecision || cluster.decision.has_value();
  }
  if (!anyDecision) return lines;

  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const std::optional<Decision>& decision = clusterOfLine[i]->decision) {
      lines[i].speakerLabel = decision->name;
      lines[i].speakerSource = decision->source;
    }
  }
  return lines;
}

}  // namespace vorn
