#include "Terrafetch/ui/WebBrowser.h"

#include "platform/core/Ui.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/webview.h>

namespace {

// WebKit's "script-dialog" signal: returning TRUE answers the dialog without showing it (a
// confirm then reads as "cancel", a prompt as no text).
int SwallowScriptDialog(void*, void*, void*) {
    return 1;
}

// GObject's signal connection, looked up in the process (GTK has loaded it) so that no GLib
// headers are needed.
bool ConnectSignal(void* instance, const char* signal, void* handler) {
    using Connect = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    static const auto connect = reinterpret_cast<Connect>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    return connect && connect(instance, signal, handler, nullptr, nullptr, 0) != 0;
}

bool reportedFailure = false;

} // namespace

CWebBrowser::CWebBrowser() {
    callbacks[CreationCompleted] = {};
    callbacks[NavigationCompleted] = {};
}

CWebBrowser::~CWebBrowser() {
    // A script still running holds the view: WebKit answers it later through the view, so a view
    // deleted before then takes the program down. Such a view moves to a hidden window of its own,
    // deleted once its last script has answered (or after ten seconds).
    if (!webView || *scriptsRunning == 0)
        return;
    auto* keeper = new wxFrame(nullptr, wxID_ANY, wxEmptyString);
    webView->Reparent(keeper);
    auto running = scriptsRunning;
    auto timer = std::make_shared<wxTimer>();
    webView->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [keeper, running](wxWebViewEvent& event) {
        event.Skip();
        if (*running == 0 && !wxTheApp->IsScheduledForDestruction(keeper))
            keeper->Destroy();
    });
    timer->Bind(wxEVT_TIMER, [keeper, timer](wxTimerEvent&) {
        if (!wxTheApp->IsScheduledForDestruction(keeper))
            keeper->Destroy();
    });
    keeper->Bind(wxEVT_DESTROY, [timer](wxWindowDestroyEvent& event) {
        timer->Stop();
        event.Skip();
    });
    timer->StartOnce(10000);
}

bool CWebBrowser::CreateAsync(long style, const wxRect& rect, wxWindow* parent, int id, Callback onCreated) {
    if (!Create(parent, id, rect.GetPosition(), rect.GetSize(), style))
        return false;
    callbacks[CreationCompleted] = std::move(onCreated);
    // Created after the caller's initialisation has returned, as the callback expects.
    CallAfter([this] { InitializeWebView(); });
    return true;
}

void CWebBrowser::InitializeWebView() {
    // A window closed before its view was made (Destroy only schedules a top-level window's
    // deletion) gets no view: one made under a window on its way out is unusable.
    wxWindow* top = wxGetTopLevelParent(this);
    if (webView || IsBeingDeleted() || (top && wxTheApp && wxTheApp->IsScheduledForDestruction(top)))
        return;
    if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        webView = wxWebView::New(this, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, GetClientSize(),
                                 wxWebViewBackendDefault, wxBORDER_NONE);
    if (!webView) {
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
    webView->AddScriptMessageHandler(MessageHandlerName);
    webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &CWebBrowser::OnNavigationStarting, this);
    webView->Bind(wxEVT_WEBVIEW_LOADED, &CWebBrowser::OnNavigationCompleted, this);
    webView->Bind(wxEVT_WEBVIEW_ERROR, &CWebBrowser::OnNavigationError, this);
    webView->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &CWebBrowser::OnDocumentTitleChanged, this);
    webView->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CWebBrowser::OnWebMessageReceived, this);
    webView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CWebBrowser::OnNewWindow, this);
    webView->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [running = scriptsRunning](wxWebViewEvent& event) {
        if (*running > 0)
            --*running;
        event.Skip();
    });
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
    if (callback)
        CallAfter([callback] { callback(); });
}

void CWebBrowser::Navigate(const std::string& url, Callback onCompleted) {
    if (!webView)
        return;
    callbacks[NavigationCompleted] = std::move(onCompleted);
    pageUrl = NormalizeUrl(url);
    webView->LoadURL(wxString::FromUTF8(pageUrl));
}

void CWebBrowser::ExecuteScript(const std::string& script) {
    // The script's value is not wanted: evaluating to undefined keeps wx from serialising (and
    // warning about) objects such as a Leaflet layer.
    if (!webView)
        return;
    ++*scriptsRunning;
    webView->RunScriptAsync(wxString::FromUTF8(script) + "\n;void 0;");
}

void CWebBrowser::DisableScriptDialogs() {
    scriptDialogsOff = true;
    if (!webView)
        return;
    if (void* native = webView->GetNativeBackend())
        ConnectSignal(native, "script-dialog", reinterpret_cast<void*>(&SwallowScriptDialog));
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

void CWebBrowser::OnWebMessageReceived(wxWebViewEvent& event) {
    if (messageReceiver)
        messageReceiver(MessageJson(std::string(event.GetString().utf8_str())));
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
