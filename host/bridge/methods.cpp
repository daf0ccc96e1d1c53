// Every method the page may call, in one place. The page's typed client lists the same names in
// page/lib/bridge/methods.ts. Params arrive as a JSON object; records travel with their column
// names as keys.
#include "host/bridge/methods.h"

#include "core/base/app_info.h"
#include "core/base/base64.h"
#include "core/base/error.h"
#include "core/platform/files.h"
#include "core/platform/url_policy.h"

namespace velnor::host {
namespace {

std::string requireString(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_string())
    throw Error::invalidArgument(std::string("Missing text argument: ") + key);
  return it->get<std::string>();
}

std::vector<FileFilter> filtersOf(const Json& params) {
  std::vector<FileFilter> filters;
  for (const auto& f : params.value("filters", Json::array())) {
    FileFilter filter;
    filter.name = f.value("name", "");
    for (const auto& ext : f.value("extensions", Json::array()))
      if (ext.is_string()) filter.extensions.push_back(ext.get<std::string>());
    filters.push_back(std::move(filter));
  }
  return filters;
}

Json pathOrNull(HostContext& ctx, const std::optional<std::string>& path) {
  if (!path) return nullptr;
  ctx.grants.grant(*path);
  return *path;
}

void registerHostServices(Dispatcher& d, HostContext& ctx) {
  d.onWindow("app.info", [](const Json&) {
    return Json{{"name", appinfo::kProductName},
                {"version", appinfo::kVersion},
                {"description", appinfo::kDescription}};
  });
  d.onWindow("app.closeReady", [&ctx](const Json&) {
    if (ctx.closeReady) ctx.closeReady();
    return Json(nullptr);
  });

  d.onWindow("dialog.alert", [&ctx](const Json& p) {
    ctx.dialogs->alert(requireString(p, "message"));
    return Json(nullptr);
  });
  d.onWindow("dialog.confirm", [&ctx](const Json& p) {
    return Json(ctx.dialogs->confirm(requireString(p, "message")));
  });
  d.onWindow("dialog.open", [&ctx](const Json& p) {
    return pathOrNull(ctx, ctx.dialogs->openFile(filtersOf(p)));
  });
  d.onWindow("dialog.save", [&ctx](const Json& p) {
    return pathOrNull(ctx, ctx.dialogs->saveFile(p.value("defaultPath", ""), filtersOf(p)));
  });

  // Files: only paths the writer picked in a dialog during this run.
  d.onCore("fs.readFile", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    return Json(base64Encode(readWholeFile(path)));
  });
  d.onCore("fs.writeFile", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    writeWholeFile(path, base64Decode(requireString(p, "base64")));
    return Json(nullptr);
  });
  d.onCore("fs.writeTextFile", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    writeWholeFile(path, requireString(p, "text"));
    return Json(nullptr);
  });

  d.onWindow("shell.openInBrowser", [&ctx](const Json& p) {
    std::string url = requireString(p, "url");
    if (!isAllowedExternalUrl(url, ctx.config.legalBaseUrl))
      throw Error::permission("This address cannot be opened: " + url);
    ctx.urls->open(url);
    return Json(nullptr);
  });
  d.onWindow("process.restart", [&ctx](const Json&) {
    if (ctx.restart) ctx.restart();
    return Json(nullptr);
  });

  if (ctx.recorder) {
    d.onWindow("test.scriptAnswers", [&ctx](const Json& p) {
      ctx.recorder->script(p.value("answers", Json::array()));
      return Json(nullptr);
    });
    d.onWindow("test.recorded", [&ctx](const Json&) { return ctx.recorder->recorded(); });
    d.onWindow("test.window", [&ctx](const Json& p) { return ctx.windowState(p); });
  }
}

}  // namespace

void registerMethods(Dispatcher& d, HostContext& ctx) {
  registerHostServices(d, ctx);

  // --- library ---

  // --- story bible ---

  // --- settings ---

  // --- sync ---

  // --- statistics ---

  // --- editor ---

  // --- export and backup ---
}

}  // namespace velnor::host
