/*
 * Offers a text, and optionally one file, to the Windows share UI by calling the Windows Runtime
 * through hand-declared COM interfaces. `showShareUi` registers a `DataRequested` handler for the
 * window, records it in the process-wide `pending()` registration and then opens the UI. The data
 * is handed over later: the UI raises the event, and the handler unregisters itself and fills in
 * title and text. For a file it also takes a deferral and starts an asynchronous lookup, after
 * which `FileFound` adds the file and completes the deferral. `Ref` and `HString` own what passes
 * between these steps, and `ComObject` gives the handlers and collections their reference counts.
 */
#include "services/share_service_windows.h"

#ifdef _WIN32

#include <windows.h>

#include <inspectable.h>
#include <shobjidl.h>

#include <atomic>
#include <cwchar>
#include <utility>

namespace {

// ---- the WinRT interfaces used, as their ABI lays them out ------------------------
// Only the methods up to the last one called are declared; the rest of each
// table is never reached. Parameterised interfaces carry the identifiers
// derived from their WinRT signatures.
namespace abi {

struct Token {
    // Kept as a struct because the ABI passes the token by value as a struct to the remove_
    // methods.
    INT64 value;
};

// Neither interface needs methods of its own here, since the objects are only queried and passed
// on. They do not derive from one another, so a file becomes an item through QueryInterface and
// not through a cast.
struct IStorageItem : IInspectable {};
struct IStorageFile : IInspectable {};

// IIterator<IStorageItem*> and IIterable<IStorageItem*>
struct IItemIterator : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Current(IStorageItem** current) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasCurrent(unsigned char* hasCurrent) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveNext(unsigned char* hasCurrent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 capacity, IStorageItem** items, UINT32* actual) = 0;
};
struct IItemIterable : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE First(IItemIterator** first) = 0;
};

struct IDataPackagePropertySet : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Title(HSTRING value) = 0;
};

struct IDataPackage : IInspectable {
    // Declaration order is the calling convention: each method's position selects its table slot,
    // so methods that are not called must stay as placeholders. IUnknown takes slots 0 to 2 and
    // IInspectable 3 to 5, which puts GetView in slot 6, SetText in 16 and SetStorageItemsReadOnly
    // in 22. Removing one line above SetText would make the call land in a neighbouring method.
    virtual HRESULT STDMETHODCALLTYPE GetView(IInspectable** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Properties(IDataPackagePropertySet** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestedOperation(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RequestedOperation(INT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_OperationCompleted(IUnknown* handler, Token* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_OperationCompleted(Token token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Destroyed(IUnknown* handler, Token* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Destroyed(Token token) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetData(HSTRING formatId, IInspectable* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDataProvider(HSTRING formatId, IUnknown* delayRenderer) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUri(IInspectable* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHtmlFormat(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceMap(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRtf(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBitmap(IInspectable* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStorageItemsReadOnly(IItemIterable* value) = 0;
};

struct IDataRequestDeferral : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

struct IDataRequest : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Data(IDataPackage** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Data(IDataPackage* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Deadline(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE FailWithDisplayText(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IDataRequestDeferral** value) = 0;
};

struct IDataRequestedEventArgs : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Request(IDataRequest** value) = 0;
};

struct IDataTransferManager;

// TypedEventHandler<DataTransferManager*, DataRequestedEventArgs*>
struct IDataRequestedHandler : IUnknown {
    // Delegates derive from IUnknown alone, not from IInspectable, so Invoke must be in slot 3.
    // With IInspectable as the base it would move to slot 6 and the caller would reach the wrong
    // function.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IDataTransferManager* sender, IDataRequestedEventArgs* args) = 0;
};

struct IDataTransferManager : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE add_DataRequested(IDataRequestedHandler* handler, Token* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DataRequested(Token token) = 0;
};

struct IFileOperation;

// AsyncOperationCompletedHandler<StorageFile*>
struct IFileCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IFileOperation* operation, INT32 status) = 0;
};

// IAsyncOperation<StorageFile*>
struct IFileOperation : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IFileCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IFileCompletedHandler** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(IStorageFile** results) = 0;
};

struct IStorageFileStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING path, IFileOperation** operation) = 0;
};

// An operation also calls its completion handler when it was cancelled or failed; GetResults is
// tried only for this status.
constexpr INT32 kAsyncCompleted = 1;

constexpr GUID kIidDataTransferManager = {
    0xa5caee9b, 0x8708, 0x49d1, {0x8d, 0x36, 0x67, 0xd2, 0x5a, 0x8d, 0xa0, 0x0c}};
constexpr GUID kIidDataRequestedHandler = {
    0xec6f9cc8, 0x46d0, 0x5e0e, {0xb4, 0xd2, 0x7d, 0x77, 0x73, 0xae, 0x37, 0xa0}};
constexpr GUID kIidStorageFileStatics = {
    0x5984c710, 0xdaf2, 0x43c8, {0x8b, 0xb4, 0xa4, 0xd3, 0xea, 0xcf, 0xd0, 0x3f}};
constexpr GUID kIidStorageItem = {0x4207a996, 0xca2f, 0x42f7, {0xbd, 0xe8, 0x8b, 0x10, 0x45, 0x7a, 0x7f, 0x30}};
constexpr GUID kIidItemIterable = {0xbb8b8418, 0x65d1, 0x544b, {0xb0, 0x83, 0x6d, 0x17, 0x2f, 0x56, 0x8c, 0x73}};
constexpr GUID kIidItemIterator = {0x05b487c2, 0x3830, 0x5d3c, {0x98, 0xda, 0x25, 0xfa, 0x11, 0x54, 0x2d, 0xbd}};
constexpr GUID kIidFileCompletedHandler = {
    0xe521c894, 0x2c26, 0x5946, {0x9e, 0x61, 0x2b, 0x5e, 0x18, 0x8d, 0x01, 0xed}};
constexpr GUID kIidAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};
constexpr GUID kIidDataTransferManagerInterop = {
    0x3a3dcd6c, 0x3eab, 0x43dc, {0xbc, 0xde, 0x45, 0x67, 0x1c, 0xe8, 0x00, 0xc8}};

} // namespace abi

// ---- small helpers ---------------------------------------------------------------

// Holds one reference to a COM object.
template <typename T> class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already owns, without AddRef. This suits `new` objects,
    // whose count starts at 1; a borrowed pointer needs an AddRef first, as in
    // `DataRequested::self()`.
    explicit Ref(T* adopted) : m_p(adopted) {}
    Ref(const Ref& other) : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    // The parameter is a copy, so after the swap its destructor releases the old pointer.
    // Assigning a Ref to itself is harmless, because the copy holds an extra reference meanwhile.
    Ref& operator=(Ref other)
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~Ref() { reset(); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out parameters: the held reference is released first, since the callee overwrites the
    // pointer without looking at it. Calling this on a Ref that is still needed therefore empties
    // it.
    T** put()
    {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    void reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }

private:
    T* m_p = nullptr;
};

// The string and activation functions of the Windows Runtime, from
// combase.dll (present from Windows 8 on), looked up once.
struct Runtime {
    using CreateString = HRESULT(WINAPI*)(LPCWSTR, UINT32, HSTRING*);
    using DeleteString = HRESULT(WINAPI*)(HSTRING);
    using GetFactory = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
    CreateString createString = nullptr;
    DeleteString deleteString = nullptr;
    GetFactory getFactory = nullptr;

    bool available() const { return createString && deleteString && getFactory; }

    static const Runtime& get()
    {
        // The functions are looked up at run time, so the program still starts where combase.dll
        // lacks them. The module is never freed, which keeps the pointers valid until the process
        // ends. If the library or a function is not found, its pointer stays null and
        // `available()` is false.
        static const Runtime runtime = [] {
            Runtime r;
            if (HMODULE combase = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
                r.createString = function<CreateString>(combase, "WindowsCreateString");
                r.deleteString = function<DeleteString>(combase, "WindowsDeleteString");
                r.getFactory = function<GetFactory>(combase, "RoGetActivationFactory");
            }
            return r;
        }();
        return runtime;
    }

private:
    template <typename F> static F function(HMODULE module, const char* name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
};

// An HSTRING owned for its lifetime.
class HString {
public:
    // Calls the looked-up function without a check, so `Runtime::available()` must have been true
    // before the first HString is made. If creation fails the handle stays null, which the Windows
    // Runtime reads as an empty string.
    explicit HString(const std::wstring& text)
    {
        if (FAILED(Runtime::get().createString(text.c_str(), UINT32(text.size()), &m_string)))
            m_string = nullptr;
    }
    ~HString()
    {
        if (m_string)
            Runtime::get().deleteString(m_string);
    }
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;
    HSTRING get() const { return m_string; }

private:
    HSTRING m_string = nullptr;
};

// Returns an empty Ref on any failure and drops the error code, so callers must test the result.
// `iid` has to be the identifier of `T`: the pointer arrives as void** and nothing else ties the
// two together.
template <typename T> Ref<T> activationFactory(const wchar_t* className, REFIID iid)
{
    Ref<T> factory;
    const HString name(className);
    if (name.get())
        Runtime::get().getFactory(name.get(), iid, factory.putVoid());
    return factory;
}

// Builds the message from `what`, the code and, if Windows knows one, the system's text. E_FAIL on
// an English system gives "what (0x80004005: Unspecified error)"; a code without a text gives
// "what (0x80004005)".
std::wstring describe(const wchar_t* what, HRESULT hr)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the function stores a buffer of its own in `text`, hence the cast of
    // its address and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, because no arguments are supplied for them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(what);
    wchar_t code[16];
    swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    message += L" (";
    message += code;
    if (length > 0 && text) {
        std::wstring system(text, length);
        // System messages usually end in a line break, which would separate the closing bracket
        // from the text.
        while (!system.empty() && (system.back() == L'\n' || system.back() == L'\r' || system.back() == L' '))
            system.pop_back();
        message += L": " + system;
    }
    message += L")";
    if (text)
        LocalFree(text);
    return message;
}

// Reference counting and QueryInterface for one interface (and IUnknown and
// IAgileObject: the handlers may be called from any apartment).
template <typename Interface> class ComObject : public Interface {
public:
    explicit ComObject(const GUID& iid) : m_iid(iid) {}
    // Virtual so that `delete this` in Release() destroys the derived object with its members.
    // Like `isInspectable()`, it is new in this class and so lies behind the interface's own
    // slots, leaving the ABI's order intact.
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IInspectable is admitted only for classes that really implement its three methods. A
        // delegate that claimed it would be called through slots that hold something else.
        if (IsEqualGUID(iid, m_iid) || IsEqualGUID(iid, __uuidof(IUnknown)) ||
            IsEqualGUID(iid, abi::kIidAgileObject) ||
            (isInspectable() && IsEqualGUID(iid, __uuidof(IInspectable)))) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local, because `m_count` no longer exists once the object has
        // deleted itself.
        const ULONG left = --m_count;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual bool isInspectable() const { return false; }

private:
    GUID m_iid;
    // Starts at 1 for the creator, who passes that reference to a Ref or to an out parameter. It
    // is atomic because the object declares itself agile and may be released from another thread.
    std::atomic<ULONG> m_count{1};
};

// IInspectable for the collection objects handed to the share UI.
template <typename Interface> class InspectableObject : public ComObject<Interface> {
public:
    using ComObject<Interface>::ComObject;
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override
    {
        // Reports success with no identifiers; callers find the interface through QueryInterface.
        if (!count || !iids)
            return E_POINTER;
        *count = 0;
        *iids = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override
    {
        if (!level)
            return E_POINTER;
        *level = BaseTrust;
        return S_OK;
    }

protected:
    bool isInspectable() const override { return true; }
};

// ---- one shared file as a collection of storage items ----------------------------

class SingleItemIterator : public InspectableObject<abi::IItemIterator> {
public:
    explicit SingleItemIterator(Ref<abi::IStorageItem> item)
        : InspectableObject(abi::kIidItemIterator), m_item(std::move(item))
    {
    }
    HRESULT STDMETHODCALLTYPE get_Current(abi::IStorageItem** current) override
    {
        if (!current)
            return E_POINTER;
        *current = nullptr;
        // The iterator has two states, on the item or past it, and `m_done` tells them apart.
        // There is no current item in the second.
        if (m_done)
            return HRESULT(0x8000000BL); // E_BOUNDS
        *current = m_item.get();
        // The caller receives a reference of its own to release, while the iterator keeps the one
        // in `m_item`. The item must not be null; `FileFound` checks this before it builds the
        // collection.
        m_item->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrent(unsigned char* hasCurrent) override
    {
        if (!hasCurrent)
            return E_POINTER;
        *hasCurrent = m_done ? 0 : 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(unsigned char* hasCurrent) override
    {
        if (!hasCurrent)
            return E_POINTER;
        // With a single item, each move ends past the end, so the answer is the same however often
        // this is called.
        m_done = true;
        *hasCurrent = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMany(UINT32 capacity, abi::IStorageItem** items, UINT32* actual) override
    {
        if (!actual || (capacity > 0 && !items))
            return E_POINTER;
        *actual = 0;
        // Copies the item out and moves past it in one step. With a capacity of 8 the first call
        // writes items[0] and reports 1, and the next reports 0. A capacity of 0 leaves the
        // position unchanged.
        if (!m_done && capacity > 0) {
            items[0] = m_item.get();
            m_item->AddRef();
            *actual = 1;
            m_done = true;
        }
        return S_OK;
    }

private:
    Ref<abi::IStorageItem> m_item;
    bool m_done = false;
};

class SingleItemIterable : public InspectableObject<abi::IItemIterable> {
public:
    explicit SingleItemIterable(Ref<abi::IStorageItem> item)
        : InspectableObject(abi::kIidItemIterable), m_item(std::move(item))
    {
    }
    HRESULT STDMETHODCALLTYPE First(abi::IItemIterator** first) override
    {
        // Each call creates a fresh iterator with its own position, so the collection can be
        // walked more than once. The new object's initial reference goes to the caller.
        if (!first)
            return E_POINTER;
        *first = new SingleItemIterator(m_item);
        return S_OK;
    }

private:
    Ref<abi::IStorageItem> m_item;
};

// ---- filling the data package when the share UI asks ------------------------------

// Puts the found file into the package, then lets the share UI go on.
class FileFound : public ComObject<abi::IFileCompletedHandler> {
public:
    FileFound(Ref<abi::IDataPackage> data, Ref<abi::IDataRequestDeferral> deferral)
        : ComObject(abi::kIidFileCompletedHandler), m_data(std::move(data)), m_deferral(std::move(deferral))
    {
    }
    HRESULT STDMETHODCALLTYPE Invoke(abi::IFileOperation* operation, INT32 status) override
    {
        Ref<abi::IStorageFile> file;
        Ref<abi::IStorageItem> item;
        // The checks run in order, each relying on the one before: GetResults is valid only after
        // completion, and the item is queried from the file it returned. If one fails, the package
        // is left as it is and control goes on to complete the deferral.
        if (status == abi::kAsyncCompleted && operation && SUCCEEDED(operation->GetResults(file.put())) && file &&
            SUCCEEDED(file->QueryInterface(abi::kIidStorageItem, item.putVoid())) && item) {
            Ref<abi::IItemIterable> items(new SingleItemIterable(item));
            m_data->SetStorageItemsReadOnly(items.get());
        }
        // Without the file the text alone is still shared.
        m_deferral->Complete();
        return S_OK;
    }

private:
    Ref<abi::IDataPackage> m_data;
    Ref<abi::IDataRequestDeferral> m_deferral;
};

// The pending share: what to offer the next time the share UI of a window
// asks for data.
struct Registration {
    // `manager` and `active` are set together, after the handler was added successfully. Until
    // then `token` means nothing, and `remove()` does not pass it on.
    Ref<abi::IDataTransferManager> manager;
    abi::Token token{};
    bool active = false;

    // May be called repeatedly or with nothing registered: the event is touched only while
    // `active` is set, and afterwards the state is empty again.
    void remove()
    {
        if (active && manager)
            manager->remove_DataRequested(token);
        active = false;
        manager.reset();
    }
};

Registration& pending()
{
    static Registration registration;
    return registration;
}

// Holds copies of the strings, because the share UI may ask for them after `showShareUi` has
// returned.
class DataRequested : public ComObject<abi::IDataRequestedHandler> {
public:
    DataRequested(std::wstring title, std::wstring text, std::wstring filePath)
        : ComObject(abi::kIidDataRequestedHandler), m_title(std::move(title)), m_text(std::move(text)),
          m_filePath(std::move(filePath))
    {
    }

    HRESULT STDMETHODCALLTYPE Invoke(abi::IDataTransferManager*, abi::IDataRequestedEventArgs* args) override
    {
        // Answer once; the next share registers afresh.
        const Ref<DataRequested> keep = self();
        // Unregistering can drop the event's reference to this handler, which may be the last one.
        // `keep` holds another until Invoke returns; without it the members read below could
        // already be destroyed.
        pending().remove();
        Ref<abi::IDataRequest> request;
        Ref<abi::IDataPackage> data;
        Ref<abi::IDataPackagePropertySet> properties;
        if (!args || FAILED(args->get_Request(request.put())) || !request ||
            FAILED(request->get_Data(data.put())) || !data || FAILED(data->get_Properties(properties.put())) ||
            !properties)
            return S_OK;
        // The share UI needs a title to offer anything.
        const HString title(m_title);
        // Title and text go in before the file is looked up, so they are in the package whatever
        // becomes of the file. A share of text alone is complete after this and needs no deferral.
        const HString text(m_text);
        properties->put_Title(title.get());
        data->SetText(text.get());
        if (m_filePath.empty())
            return S_OK;

        // The file lookup outlasts this call, and without a deferral the share UI would take the
        // package as finished on return. From here on each path has to complete the deferral: the
        // failure branches below do it themselves, and otherwise `FileFound` does.
        Ref<abi::IDataRequestDeferral> deferral;
        if (FAILED(request->GetDeferral(deferral.put())) || !deferral)
            return S_OK;
        const auto statics = activationFactory<abi::IStorageFileStatics>(L"Windows.Storage.StorageFile",
                                                                         abi::kIidStorageFileStatics);
        const HString path(m_filePath);
        Ref<abi::IFileOperation> operation;
        if (!statics || FAILED(statics->GetFileFromPathAsync(path.get(), operation.put())) || !operation) {
            deferral->Complete();
            return S_OK;
        }
        // The handler holds references to the package and the deferral, so both survive the end of
        // this call. Setting it late is fine: an operation that has already finished calls a newly
        // set handler at once.
        Ref<abi::IFileCompletedHandler> found(new FileFound(data, deferral));
        if (FAILED(operation->put_Completed(found.get())))
            deferral->Complete();
        return S_OK;
    }

private:
    Ref<DataRequested> self()
    {
        AddRef();
        return Ref<DataRequested>(this);
    }

    std::wstring m_title;
    std::wstring m_text;
    std::wstring m_filePath;
};

} // namespace

namespace winshare {

void showShareUi(void* hwnd, const std::wstring& title, const std::wstring& text, const std::wstring& filePath,
                 Done done)
{
    auto window = static_cast<HWND>(hwnd);
    // Has to come before the first HString or factory, since those call the looked-up functions
    // without testing them.
    if (!Runtime::get().available()) {
        done(L"o compartilhamento do Windows não está disponível nesta versão do sistema");
        return;
    }
    const auto interop = activationFactory<IDataTransferManagerInterop>(
        L"Windows.ApplicationModel.DataTransfer.DataTransferManager", abi::kIidDataTransferManagerInterop);
    if (!interop) {
        done(L"o compartilhamento do Windows não está disponível nesta versão do sistema");
        return;
    }
    Ref<abi::IDataTransferManager> manager;
    HRESULT hr = interop->GetForWindow(window, abi::kIidDataTransferManager, manager.putVoid());
    if (FAILED(hr) || !manager) {
        done(describe(L"a janela não aceita o compartilhamento", hr));
        return;
    }

    // One share at a time per process: a request that the share UI never
    // asked for is replaced.
    Registration& registration = pending();
    // Unregisters the previous handler before the new one is added. If both stayed registered on
    // one window, a single request would be answered by the old share as well as the new.
    registration.remove();
    Ref<abi::IDataRequestedHandler> handler(new DataRequested(title, text, filePath));
    // The token is written straight into the registration, but `active` is set only once this has
    // succeeded. After a failure the registration is therefore still empty and needs no cleaning
    // up.
    hr = manager->add_DataRequested(handler.get(), &registration.token);
    if (FAILED(hr)) {
        done(describe(L"não foi possível preparar o compartilhamento", hr));
        return;
    }
    registration.manager = manager;
    registration.active = true;

    // The handler must be registered by now, since the request for data may arrive as soon as the
    // UI opens.
    hr = interop->ShowShareUIForWindow(window);
    if (FAILED(hr)) {
        // Otherwise the handler would remain on the window and could offer this share later, after
        // it was reported as failed.
        registration.remove();
        done(describe(L"não foi possível abrir o compartilhamento do Windows", hr));
        return;
    }
    // The empty text means that the share UI was opened. Filling the package is a separate step
    // driven by the event, and `done` does not wait for it.
    done(std::wstring());
}

} // namespace winshare

#endif // _WIN32
