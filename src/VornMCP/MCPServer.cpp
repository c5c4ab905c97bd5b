// JSON-RPC message handling: parsing, dispatch to the four methods, and compact replies.
#include "VornMCP/MCPServer.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "Text/Text.hpp"
#include "VornMCP/JsonMessage.hpp"
#include "VornMCP/MCPSchemas.hpp"
#include "VornMCP/MeetingLibrary.hpp"
#include "VornMCP/ToolFailure.hpp"

namespace vorn {

namespace {

using nlohmann::json;

constexpr int parseErrorCode = -32700;
constexpr int methodNotFoundCode = -32601;

const char* const instructions =
    "Read-only access to the user's vorn meetings on this Mac: titles, notes, enhanced notes and transcripts. "
    "Find meetings with list_meetings or search_meetings, then read them with get_meeting, get_meetings and "
    "get_transcript.";

json replyObject(json id, const char* member, json value) {
  json reply = json::object();
  reply["jsonrpc"] = "2.0";
  reply["id"] = std::move(id);
  reply[member] = std::move(value);
  return reply;
}

json errorReply(json id, int code, std::string message) {
  json error = json::object();
  error["code"] = code;
  error["message"] = std::move(message);
  return replyObject(std::move(id), "error", std::move(error));
}

std::string textMember(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

MCPServer::MCPServer(std::string version, MCPTools tools, OpenLibrary openLibrary)
    : version_(std::move(version)), tools_(std::move(tools)), openLibrary_(std::move(openLibrary)) {}

MCPServer::Method MCPServer::findMethod(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Method>, 4> methods{{
      {"initialize", &MCPServer::initialize},
      {"ping", &MCPServer::ping},
      {"tools/list", &MCPServer::listTools},
      {"tools/call", &MCPServer::callTool},
  }};
  for (const auto& [methodName, method] : methods) {
    if (methodName == name) {
      return method;
    }
  }
  return nullptr;
}

std::optional<std::string> MCPServer::handle(std::string_view line) const {
  try {
    std::optional<JsonMessage> parsed = JsonMessage::parse(line, maxNestingDepth);
    if (!parsed) {
      return encodeReply(errorReply(nullptr, parseErrorCode, "Parse error"), std::nullopt);
    }
    json& message = parsed->value;
    // A batch, or anything without a text method (a client's response, say), is left alone.
    if (!message.is_object()) {
      return std::nullopt;
    }
    const auto methodMember = message.find("method");
    if (methodMember == message.end() || !methodMember->is_string()) {
      return std::nullopt;
    }
    const std::string method = methodMember->get<std::string>();

    // Any value counts as an id, null included; only a missing one makes a notification.
    std::optional<json> id;
    if (const auto idMember = message.find("id"); idMember != message.end()) {
      id = std::move(*idMember);
    }
    json params = json::object();
    if (const auto paramsMember = message.find("params");
        paramsMember != message.end() && paramsMember->is_object()) {
      params = std::move(*paramsMember);
    }

    const Method run = findMethod(method);
    if (run == nullptr) {
      if (!id) {
        return std::nullopt;
      }
      return encodeReply(errorReply(std::move(*id), methodNotFoundCode, "Method not found: " + method),
                         parsed->bigIntegerId);
    }
    // A notification is carried out all the same, only never answered.
    json result = (this->*run)(params);
    if (!id) {
      return std::nullopt;
    }
    return encodeReply(replyObject(std::move(*id), "result", std::move(result)), parsed->bigIntegerId);
  } catch (...) {
    // Nothing may stop the line loop; a line that cannot be answered gets no reply.
    return std::nullopt;
  }
}

json MCPServer::initialize(const json& params) const {
  const std::string requested = textMember(params, "protocolVersion");
  std::string_view chosen = supportedVersions.front();
  for (std::string_view supported : supportedVersions) {
    if (supported == requested) {
      chosen = supported;
    }
  }
  json serverInfo = json::object();
  serverInfo["name"] = "vorn";
  serverInfo["title"] = "vorn meetings";
  // The version comes from a file as bytes; the client must get UTF-8.
  serverInfo["version"] = text::repairUtf8(version_);

  json result = json::object();
  result["protocolVersion"] = chosen;
  result["capabilities"] = {{"tools", {{"listChanged", false}}}};
  result["serverInfo"] = std::move(serverInfo);
  result["instructions"] = instructions;
  return result;
}

json MCPServer::ping(const json&) const { return json::object(); }

json MCPServer::listTools(const json&) const {
  json result = json::object();
  result["tools"] = MCPSchemas::tools();
  return result;
}

json MCPServer::callTool(const json& params) const {
  static const json noArguments = json::object();
  const std::string name = textMember(params, "name");
  const auto argumentsMember = params.find("arguments");
  const json& arguments =
      argumentsMember != params.end() && argumentsMember->is_object() ? *argumentsMember : noArguments;

  MCPTools::Result outcome = runTool(name, arguments);

  json item = json::object();
  item["type"] = "text";
  item["text"] = std::move(outcome.text);
  json result = json::object();
  result["content"] = json::array({std::move(item)});
  if (outcome.isError) {
    result["isError"] = true;
  }
  return result;
}

MCPTools::Result MCPServer::runTool(const std::string& name, const json& arguments) const {
  // Opened before the name is looked at: without a database even an unknown tool reports the open failure.
  std::unique_ptr<MeetingLibrary> library;
  try {
    library = openLibrary_();
  } catch (...) {
    // The path in the message is the command line's bytes; the client must get UTF-8.
    return {text::repairUtf8("Could not open vorn's database: " + currentFailureText()), true};
  }
  MCPTools::Result outcome = tools_.call(name, arguments, *library);
  // Closes the connection before the reply is built.
  library.reset();
  return outcome;
}

}  // namespace vorn
