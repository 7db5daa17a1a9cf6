#include "Terrafetch/ui/WebBrowser.h"

#include "platform/core/Ui.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/webview.h>

namespace {

// The calls of WebKit and GLib the host makes itself, looked up in the process (the web view has
// loaded WebKit) so that no WebKit or GLib headers are needed. Scripts and page messages go to
// WebKit directly: wx's script call leaves WebKit a pointer to the wx view to answer through, which
// takes the program down when the view has gone first, and its message-handler registration waits
// for a script in a nested event loop, in which a close of the window frees the host under it.
struct WebKitCalls {
    using Notify = void (*)(void* data, void* closure);
    using Ready = void (*)(void* source, void* result, void* data);
    unsigned long (*connect)(void*, const char*, void*, void*, Notify, int) = nullptr;
    void* (*contentManager)(void* view) = nullptr;
    int (*registerHandler)(void* manager, const char* name) = nullptr;
    void (*runJavascript)(void* view, const char* script, void* cancellable, Ready ready,
                          void* data) = nullptr;
    void* (*resultValue)(void* result) = nullptr;
    char* (*valueJson)(void* value, unsigned indent) = nullptr;
    void (*free)(void* memory) = nullptr;

    bool Complete() const {
        return connect && contentManager && registerHandler && runJavascript && resultValue && valueJson &&
               free;
    }
};

template <typename Function> void LookUp(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

const WebKitCalls& WebKit() {
    static const WebKitCalls calls = [] {
        WebKitCalls found;
        LookUp(found.connect, "g_signal_connect_data");
        LookUp(found.contentManager, "webkit_web_view_get_user_content_manager");
        LookUp(found.registerHandler, "webkit_user_content_manager_register_script_message_handler");
        LookUp(found.runJavascript, "webkit_web_view_run_javascript");
        LookUp(found.resultValue, "webkit_javascript_result_get_js_value");
        LookUp(found.valueJson, "jsc_value_to_json");
        LookUp(found.free, "g_free");
        return found;
    }();
    return calls;
}

// WebKit's "script-dialog" signal: returning TRUE answers the dialog without showing it (a
// confirm then reads as "cancel", a prompt as no text).
int SwallowScriptDialog(void*, void*, void*) {
    return 1;
}

// A script's answer is not wanted, and reaches nothing of the host, which may have gone by then.
void IgnoreScriptResult(void*, void*, void*) {}

// The host as the page's messages find it: empty once the host has gone.
using HostRef = wxWeakRef<CWebBrowser>;

void FreeHostRef(void* data, void*) {
    delete static_cast<HostRef*>(data);
}

bool reportedFailure = false;

} // namespace

CWebBrowser::CWebBrowser() {
    callbacks[CreationCompleted] = {};
    callbacks[NavigationCompleted] = {};
}

// The view goes with the panel; what WebKit still has to answer (a script, a message, a load)
// finds nothing of it.
CWebBrowser::~CWebBrowser() = default;

bool CWebBrowser::CreateAsync(long style, const wxRect& rect, wxWindow* parent, int id, Callback onCreated) {
    if (!Create(parent, id, rect.GetPosition(), rect.GetSize(), style))
        return false;
    callbacks[CreationCompleted] = std::move(onCreated);
    // Created after the caller's initialisation has returned, as the callback expects; a pending
    // call goes with the panel.
    CallAfter([this] { InitializeWebView(); });
    return true;
}

bool CWebBrowser::Closing() {
    // Destroy only schedules a top-level window's deletion.
    wxWindow* top = wxGetTopLevelParent(this);
    return IsBeingDeleted() || (top && wxTheApp && wxTheApp->IsScheduledForDestruction(top));
}

void CWebBrowser::InitializeWebView() {
    // A window closed before its view was made gets no view: one made under a window on its way
    // out is unusable. Nothing below may run the event loop: a close handled there would free
    // this panel under us.
    if (webView || Closing())
        return;
    const WebKitCalls& webKit = WebKit();
    if (webKit.Complete() && wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        webView = wxWebView::New(this, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, GetClientSize(),
                                 wxWebViewBackendDefault, wxBORDER_NONE);
    void* native = webView ? webView->GetNativeBackend() : nullptr;
    void* manager = native ? webKit.contentManager(native) : nullptr;
    if (!manager) {
        if (webView)
            webView->Destroy();
        webView = nullptr;
        // One report per process; the tool works on without its map.
        if (!reportedFailure) {
            reportedFailure = true;
            platform::GetUi().Message("Cannot create the webview environment.", "Failure");
        }
        return;
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(webView, 1, wxEXPAND);
    SetSizer(sizer);
    const std::string signal = std::string("script-message-received::") + MessageHandlerName;
    webKit.connect(manager, signal.c_str(), reinterpret_cast<void*>(&CWebBrowser::OnWebMessageReceived),
                   new HostRef(this), &FreeHostRef, 0);
    webKit.registerHandler(manager, MessageHandlerName);
    webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &CWebBrowser::OnNavigationStarting, this);
    webView->Bind(wxEVT_WEBVIEW_LOADED, &CWebBrowser::OnNavigationCompleted, this);
    webView->Bind(wxEVT_WEBVIEW_ERROR, &CWebBrowser::OnNavigationError, this);
    webView->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &CWebBrowser::OnDocumentTitleChanged, this);
    webView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CWebBrowser::OnNewWindow, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        ResizeToClientArea();
    });
    ResizeToClientArea();
    if (scriptDialogsOff)
        DisableScriptDialogs();
    RunAsync(callbacks[CreationCompleted]);
}

void CWebBrowser::RunAsync(const Callback& callback) {
    // A pending call goes with the panel; one that comes while the window closes is dropped.
    if (callback)
        CallAfter([this, callback] {
            if (!Closing())
                callback();
        });
}

void CWebBrowser::Navigate(const std::string& url, Callback onCompleted) {
    if (!webView)
        return;
    callbacks[NavigationCompleted] = std::move(onCompleted);
    pageUrl = NormalizeUrl(url);
    webView->LoadURL(wxString::FromUTF8(pageUrl));
}

void CWebBrowser::ExecuteScript(const std::string& script) {
    // The script's value is not wanted: evaluating to undefined spares WebKit sending back objects
    // such as a Leaflet layer.
    if (!webView)
        return;
    const std::string text = script + "\n;void 0;";
    WebKit().runJavascript(webView->GetNativeBackend(), text.c_str(), nullptr, &IgnoreScriptResult, nullptr);
}

void CWebBrowser::DisableScriptDialogs() {
    scriptDialogsOff = true;
    if (!webView)
        return;
    if (void* native = webView->GetNativeBackend())
        WebKit().connect(native, "script-dialog", reinterpret_cast<void*>(&SwallowScriptDialog), nullptr,
                         nullptr, 0);
}

std::string CWebBrowser::NormalizeUrl(const std::string& url) {
    if (url.find("://") != std::string::npos)
        return url;
    if (!url.empty() && url.front() == '/')
        return std::string(wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(url))).utf8_str());
    return "http://" + url;
}

std::string CWebBrowser::MessageJson(const std::string& posted) {
    if (!posted.empty() && posted.front() == '"') {
        const nlohmann::json value = nlohmann::json::parse(posted, nullptr, false);
        if (value.is_string())
            return value.get<std::string>();
    }
    return posted;
}

bool CWebBrowser::StaysOnPage(const std::string& page, const std::string& url) {
    const auto withoutFragment = [](const std::string& text) { return text.substr(0, text.find('#')); };
    return url.empty() || url == "about:blank" || withoutFragment(url) == withoutFragment(page);
}

void CWebBrowser::OpenOutside(const std::string& url) {
    // Only web and mail links leave; anything else (another file, a script address) goes nowhere.
    const std::string lower = wxString::FromUTF8(url).Lower().utf8_string();
    if (lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0 || lower.rfind("mailto:", 0) == 0)
        CallAfter([url] { platform::ShellOpenOrSay(url); });
}

void CWebBrowser::OnNavigationStarting(wxWebViewEvent& event) {
    const std::string url(event.GetURL().utf8_str());
    // The map page never navigates away: the map and what the user chose on it stay.
    if (!pageUrl.empty() && !StaysOnPage(pageUrl, url)) {
        event.Veto();
        OpenOutside(url);
        return;
    }
    navigating = true;
    event.Skip();
}

void CWebBrowser::OnNewWindow(wxWebViewEvent& event) {
    OpenOutside(std::string(event.GetURL().utf8_str()));
}

void CWebBrowser::OnNavigationCompleted(wxWebViewEvent& event) {
    navigating = false;
    RunAsync(callbacks[NavigationCompleted]);
    event.Skip();
}

void CWebBrowser::OnNavigationError(wxWebViewEvent& event) {
    // A failed navigation ends the navigation too.
    navigating = false;
    RunAsync(callbacks[NavigationCompleted]);
    event.Skip();
}

void CWebBrowser::OnDocumentTitleChanged(wxWebViewEvent& event) {
    title = std::string(event.GetString().utf8_str());
    auto found = callbacks.find(TitleChanged);
    if (found != callbacks.end())
        RunAsync(found->second);
}

void CWebBrowser::OnWebMessageReceived(void*, void* result, void* data) {
    // A message that comes after the host has gone is dropped.
    CWebBrowser* host = *static_cast<HostRef*>(data);
    if (!host || !host->messageReceiver)
        return;
    const WebKitCalls& webKit = WebKit();
    std::string posted;
    if (void* value = webKit.resultValue(result)) {
        if (char* json = webKit.valueJson(value, 0)) {
            posted = json;
            webKit.free(json);
        }
    }
    host->messageReceiver(MessageJson(posted));
}

void CWebBrowser::ResizeToClientArea() {
    const wxSize size = GetClientSize();
    if (webView && size.x > 0 && size.y > 0)
        webView->SetSize(size);
}

std::string SetTileLayerScript(const std::string& url, const std::string& attribution) {
    const auto text = [](const std::string& value) {
        return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    return "setTileLayer(" + text(url) + ", " + text(attribution) + ");";
}

CWebBrowser* FillWithBrowser(wxWindow* area, CWebBrowser::MessageReceiver onMessage,
                             CWebBrowser::Callback onCreated) {
    auto* browser = new CWebBrowser();
    browser->SetMessageReceiver(std::move(onMessage));
    browser->CreateAsync(0, wxRect(wxPoint(0, 0), area->GetClientSize()), area, 1, std::move(onCreated));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(browser, 1, wxEXPAND);
    area->SetSizer(sizer);
    return browser;
}
