// Stand-ins for the Node-API functions that the room SDK's prebuilt library is linked against.
// That library is built as a Node module and binds these names at load time, yet the client only
// uses its plain C entry points, which never call them; the module's Node registration is never
// run. Loading this library first, with its symbols global, lets the SDK library load in a process
// that is not Node. Each stand-in reports a generic failure, should one ever be called.

extern "C" {

#define YORB_NAPI_STUB(name)                                                                       \
  __attribute__((visibility("default"))) int name() {                                              \
    return 9; /* napi_generic_failure */                                                           \
  }

YORB_NAPI_STUB(napi_add_env_cleanup_hook)
YORB_NAPI_STUB(napi_call_function)
YORB_NAPI_STUB(napi_call_threadsafe_function)
YORB_NAPI_STUB(napi_coerce_to_string)
YORB_NAPI_STUB(napi_create_arraybuffer)
YORB_NAPI_STUB(napi_create_bigint_words)
YORB_NAPI_STUB(napi_create_error)
YORB_NAPI_STUB(napi_create_external_arraybuffer)
YORB_NAPI_STUB(napi_create_function)
YORB_NAPI_STUB(napi_create_object)
YORB_NAPI_STUB(napi_create_promise)
YORB_NAPI_STUB(napi_create_reference)
YORB_NAPI_STUB(napi_create_string_utf8)
YORB_NAPI_STUB(napi_create_threadsafe_function)
YORB_NAPI_STUB(napi_create_typedarray)
YORB_NAPI_STUB(napi_define_class)
YORB_NAPI_STUB(napi_delete_reference)
YORB_NAPI_STUB(napi_fatal_exception)
YORB_NAPI_STUB(napi_get_and_clear_last_exception)
YORB_NAPI_STUB(napi_get_cb_info)
YORB_NAPI_STUB(napi_get_global)
YORB_NAPI_STUB(napi_get_named_property)
YORB_NAPI_STUB(napi_get_prototype)
YORB_NAPI_STUB(napi_get_reference_value)
YORB_NAPI_STUB(napi_get_typedarray_info)
YORB_NAPI_STUB(napi_get_undefined)
YORB_NAPI_STUB(napi_get_value_bigint_words)
YORB_NAPI_STUB(napi_get_value_bool)
YORB_NAPI_STUB(napi_get_value_string_utf8)
YORB_NAPI_STUB(napi_get_value_uint32)
YORB_NAPI_STUB(napi_is_error)
YORB_NAPI_STUB(napi_is_exception_pending)
YORB_NAPI_STUB(napi_reference_unref)
YORB_NAPI_STUB(napi_reject_deferred)
YORB_NAPI_STUB(napi_release_threadsafe_function)
YORB_NAPI_STUB(napi_remove_env_cleanup_hook)
YORB_NAPI_STUB(napi_resolve_deferred)
YORB_NAPI_STUB(napi_set_named_property)
YORB_NAPI_STUB(napi_strict_equals)
YORB_NAPI_STUB(napi_throw)
YORB_NAPI_STUB(napi_throw_error)
YORB_NAPI_STUB(napi_typeof)
YORB_NAPI_STUB(napi_unref_threadsafe_function)
YORB_NAPI_STUB(napi_unwrap)
YORB_NAPI_STUB(napi_wrap)

#undef YORB_NAPI_STUB

} // extern "C"
