// The JSON-RPC side of the server: one input line in, at most one reply line out.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "VornMCP/MCPTools.hpp"

namespace vorn {

class MeetingLibrary;

class MCPServer {
 public:
  // Opens a fresh library for one tool call, or throws; never gives a null library.
  using OpenLibrary = std::function<std::unique_ptr<MeetingLibrary>()>;

  // The protocol versions "initialize" accepts; the first is the answer to any other.
  static constexpr std::array<std::string_view, 4> supportedVersions{"2025-11-25", "2025-06-18", "2025-03-26",
                                                                    "2024-11-05"};

  // Containers nested deeper than this make a line unparsable.
  static constexpr int maxNestingDepth = 512;

  MCPServer(std::string version, MCPTools tools, OpenLibrary openLibrary);

  // Returns the compact reply to one line (without line feed), or none; never throws.
  std::optional<std::string> handle(std::string_view line) const;

  const std::string& version() const { return version_; }

 private:
  using Method = nlohmann::json (MCPServer::*)(const nlohmann::json& params) const;

  static Method findMethod(std::string_view name);

  nlohmann::json initialize(const nlohmann::json& params) const;
  nlohmann::json ping(const nlohmann::json& params) const;
  nlohmann::json listTools(const nlohmann::json& params) const;
  nlohmann::json callTool(const nlohmann::json& params) const;

  MCPTools::Result runTool(const std::string& name, const nlohmann::json& arguments) const;

  std::string version_;
  MCPTools tools_;
  OpenLibrary openLibrary_;
};

}  // namespace vorn
