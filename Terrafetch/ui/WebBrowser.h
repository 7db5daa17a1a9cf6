#pragma once
// The web-map host of both download tools: a panel holding a wxWebView (WebKitGTK). It creates
// the view, tells its owner by a deferred callback, navigates to a local page as a file URL, runs
// map scripts (dropped until the view exists), keeps the page's script dialogs off and hands each
// message the page posts to its receiver as JSON text. A view that cannot be created is reported
// once; the tool goes on without a map. The host may go at any moment, its view half made or its
// page loading: nothing WebKit answers later reaches it once it has gone.

#include <functional>
#include <map>
#include <string>

#include <wx/panel.h>

class wxWebView;
class wxWebViewEvent;

class CWebBrowser : public wxPanel {
public:
    enum BrowserCallbackKey { CreationCompleted = 0, NavigationCompleted = 1, TitleChanged = 2 };
    using Callback = std::function<void()>;
    // A message of the page, as JSON text.
    using MessageReceiver = std::function<void(const std::string& json)>;

    // The name pages post to: window.webkit.messageHandlers.mapHost.postMessage(text).
    static constexpr const char* MessageHandlerName = "mapHost";

    CWebBrowser();
    ~CWebBrowser() override;

    // Creates the host panel and starts the web view; onCreated runs later on the UI thread once
    // the view exists. False when the panel cannot be created.
    bool CreateAsync(long style, const wxRect& rect, wxWindow* parent, int id, Callback onCreated);
    void SetMessageReceiver(MessageReceiver receiver) { messageReceiver = std::move(receiver); }

    // A path without "://" is turned into a file URL. Nothing happens before the view exists.
    void Navigate(const std::string& url, Callback onCompleted = {});
    // Runs a script in the page; its result is not used. Dropped before the view exists.
    void ExecuteScript(const std::string& script);
    // Alert, confirm and prompt boxes of the page are answered silently.
    void DisableScriptDialogs();

    bool HasWebView() const { return webView != nullptr; }
    wxWebView* GetWebView() const { return webView; }
    const std::string& GetTitle() const { return title; }
    bool IsNavigating() const { return navigating; }

    // "file://" for a local path, the text itself when it holds "://".
    static std::string NormalizeUrl(const std::string& url);
    // A posted value as JSON: the page posts JSON text, which WebKit may hand back quoted.
    static std::string MessageJson(const std::string& posted);
    // A navigation the page may make itself: to the page it was sent to (any fragment), or a
    // blank one. Links elsewhere open in the desktop's browser instead.
    static bool StaysOnPage(const std::string& pageUrl, const std::string& url);

private:
    void InitializeWebView();
    // Whether the window holding the host is on its way out: it starts nothing new.
    bool Closing();
    void RunAsync(const Callback& callback);
    void OnNavigationStarting(wxWebViewEvent& event);
    void OnNavigationCompleted(wxWebViewEvent& event);
    void OnNavigationError(wxWebViewEvent& event);
    void OnDocumentTitleChanged(wxWebViewEvent& event);
    // WebKit's "script-message-received" signal; data is the host's weak reference.
    static void OnWebMessageReceived(void* manager, void* result, void* data);
    void OnNewWindow(wxWebViewEvent& event);
    void OpenOutside(const std::string& url);
    void ResizeToClientArea();

    wxWebView* webView = nullptr;
    std::map<int, Callback> callbacks;
    MessageReceiver messageReceiver;
    bool navigating = false;
    bool scriptDialogsOff = false;
    std::string title;
    std::string pageUrl;
};

// A browser filling area (its only child), its messages to onMessage; onCreated as CreateAsync's.
CWebBrowser* FillWithBrowser(wxWindow* area, CWebBrowser::MessageReceiver onMessage,
                             CWebBrowser::Callback onCreated);

// The map pages' "setTileLayer(url, attribution);" with both texts passed as JSON strings.
std::string SetTileLayerScript(const std::string& url, const std::string& attribution);
