// Drives the built vorn-mcp with the official MCP client library over stdio.
// Usage: node client.mjs <vorn-mcp> <vorn-sample-db>
// Exits 0 when every check passes, 1 on any failure, 77 when the client library is not installed.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const SKIPPED = 77;

let sdk;
try {
  sdk = {
    ...(await import("@modelcontextprotocol/sdk/client/index.js")),
    ...(await import("@modelcontextprotocol/sdk/client/stdio.js")),
    ...(await import("@modelcontextprotocol/sdk/validation/ajv")),
  };
} catch (error) {
  if (error?.code !== "ERR_MODULE_NOT_FOUND") throw error;
  console.log("skipped: the MCP client library is missing; run `npm ci` in tests/e2e/mcp-client");
  process.exit(SKIPPED);
}
const { Client, StdioClientTransport, AjvJsonSchemaValidator } = sdk;

const [serverPath, sampleDbPath] = process.argv.slice(2);
if (!serverPath || !sampleDbPath) {
  console.log("usage: node client.mjs <vorn-mcp> <vorn-sample-db>");
  process.exit(2);
}

const toolNames = ["list_meetings", "search_meetings", "get_meeting", "get_meetings", "get_transcript"];
const instructions =
  "Read-only access to the user's vorn meetings on this Mac: titles, notes, enhanced notes and transcripts. " +
  "Find meetings with list_meetings or search_meetings, then read them with get_meeting, get_meetings and " +
  "get_transcript.";

// Each call and the pieces its text must hold.
const calls = [
  { name: "list_meetings", arguments: {}, holds: ["m-live", "m-review", "m-standup", "Design review"] },
  { name: "list_meetings", arguments: { limit: 1, offset: 1 }, holds: ["m-review"], lacks: ["m-standup"] },
  { name: "search_meetings", arguments: { query: "release" }, holds: ["m-standup", "Team standup"], lacks: ["m-review"] },
  { name: "get_meeting", arguments: { id: "M-STANDUP" }, holds: ["# Team standup", "Ask Ana about the build"] },
  { name: "get_meetings", arguments: { ids: ["m-standup", "m-review"] }, holds: ["# Team standup", "# Design review"] },
  {
    name: "get_transcript",
    arguments: { id: "m-standup" },
    holds: ["[00:00] Me: Good morning everyone", "[00:05] Ana: The release build is green", "[00:13] Them: Great, ship it"],
  },
  { name: "get_transcript", arguments: { id: "m-review" }, holds: ["[1:02:05] Me: One more thing"] },
];

const failures = [];
function check(condition, message) {
  if (!condition) failures.push(message);
}

function textOf(result, label) {
  check(Array.isArray(result.content) && result.content.length === 1, `${label}: expected one content item`);
  const item = result.content?.[0] ?? {};
  check(item.type === "text" && typeof item.text === "string", `${label}: expected a text item`);
  return item.text ?? "";
}

const folder = mkdtempSync(join(tmpdir(), "vorn-mcp-client-"));
let transport;
try {
  const database = join(folder, "vorn.sqlite");
  execFileSync(sampleDbPath, [database], { stdio: ["ignore", "inherit", "inherit"] });

  transport = new StdioClientTransport({
    command: serverPath,
    args: ["--db", database],
    env: { HOME: folder, TZ: "UTC", PATH: process.env.PATH ?? "/usr/bin:/bin" },
    stderr: "pipe",
  });
  let stderr = "";
  transport.stderr.on("data", (chunk) => (stderr += chunk));

  const client = new Client({ name: "vorn-ci-client", version: "1.0.0" });
  client.onerror = (error) => failures.push(`client error: ${error?.message ?? error}`);
  await client.connect(transport);

  // Kept before closing, which forgets the process, to see how it ended.
  const child = transport._process;
  const ended = new Promise((resolve) => child.once("close", (code, signal) => resolve({ code, signal })));

  const info = client.getServerVersion();
  check(info?.name === "vorn" && info?.title === "vorn meetings", `serverInfo: ${JSON.stringify(info)}`);
  check(typeof info?.version === "string" && info.version.length > 0, "serverInfo: no version");
  check(client.getInstructions() === instructions, `instructions: ${client.getInstructions()}`);
  check(client.getServerCapabilities()?.tools?.listChanged === false, "capabilities: tools.listChanged");
  await client.ping();

  const { tools } = await client.listTools();
  check(JSON.stringify(tools.map((tool) => tool.name)) === JSON.stringify(toolNames), "tools/list: names or order");
  const validators = new Map();
  const schemas = new AjvJsonSchemaValidator();
  for (const tool of tools) {
    check(tool.annotations?.readOnlyHint === true && tool.annotations?.destructiveHint === false, `${tool.name}: hints`);
    validators.set(tool.name, schemas.getValidator(tool.inputSchema));
  }
  check(!validators.get("list_meetings")({ limit: 500 }).valid, "list_meetings: schema lets a limit of 500 through");

  for (const call of calls) {
    const label = `${call.name} ${JSON.stringify(call.arguments)}`;
    const verdict = validators.get(call.name)?.(call.arguments);
    check(verdict?.valid, `${label}: arguments refused by the tool's own schema: ${verdict?.errorMessage}`);
    const result = await client.callTool({ name: call.name, arguments: call.arguments });
    const text = textOf(result, label);
    check(!result.isError, `${label}: failed: ${text}`);
    for (const piece of call.holds) check(text.includes(piece), `${label}: lacks ${JSON.stringify(piece)}:\n${text}`);
    for (const piece of call.lacks ?? []) check(!text.includes(piece), `${label}: holds ${JSON.stringify(piece)}`);
  }

  const unknown = await client.callTool({ name: "no_such_tool", arguments: {} });
  check(unknown.isError === true && textOf(unknown, "no_such_tool") === "Unknown tool: no_such_tool",
        `no_such_tool: ${JSON.stringify(unknown)}`);
  const missing = await client.callTool({ name: "get_meeting", arguments: { id: "nope" } });
  check(missing.isError === true && textOf(missing, "get_meeting nope").startsWith("No meeting with id nope"),
        `get_meeting nope: ${JSON.stringify(missing)}`);

  await client.close();
  const { code, signal } = await ended;
  check(code === 0 && signal === null, `server ended with code ${code}, signal ${signal}`);
  check(stderr === "", `server wrote to stderr: ${stderr}`);
} catch (error) {
  failures.push(`protocol error: ${error?.stack ?? error}`);
} finally {
  await transport?.close().catch(() => {});
  rmSync(folder, { recursive: true, force: true });
}

if (failures.length > 0) {
  for (const failure of failures) console.log(`FAIL ${failure}`);
  process.exit(1);
}
console.log(`mcp_sdk_client: ${calls.length + 2} tool calls, all as expected`);
