// The standard extension method records, one line each:
//   extern const X509V3_EXT_METHOD krvn_v3_<name>;
// Their rows in standard_exts.inc put them in the registry.
#ifndef QUORIX_CRYPTO_X509V3_EXT_METHODS_H
#define QUORIX_CRYPTO_X509V3_EXT_METHODS_H

#include "include/korvane/x509v3.h"

// Declares one constant method record per extension, so that other source files can refer to a
// record whose definition sits elsewhere. Nothing here runs or reserves storage. The extern is
// needed because a const at namespace scope has internal linkage in C++ by default: a defining
// file that neither sees this declaration nor writes extern itself would get a private object, and
// references made through this header would fail to link. A declared record that is used but never
// defined likewise shows up only at link time.
extern const X509V3_EXT_METHOD krvn_v3_nscert;
extern const X509V3_EXT_METHOD krvn_v3_ns_base_url;
extern const X509V3_EXT_METHOD krvn_v3_ns_revocation_url;
extern const X509V3_EXT_METHOD krvn_v3_ns_ca_revocation_url;
extern const X509V3_EXT_METHOD krvn_v3_ns_renewal_url;
extern const X509V3_EXT_METHOD krvn_v3_ns_ca_policy_url;
extern const X509V3_EXT_METHOD krvn_v3_ns_ssl_server_name;
extern const X509V3_EXT_METHOD krvn_v3_ns_comment;
// The linker matches these records by name, so the order of the lines has no effect. A line here
// does not register anything by itself; that takes the record's registry row as well.
extern const X509V3_EXT_METHOD krvn_v3_skey_id;
extern const X509V3_EXT_METHOD krvn_v3_key_usage;
extern const X509V3_EXT_METHOD krvn_v3_pkey_usage_period;
extern const X509V3_EXT_METHOD krvn_v3_alt_subject;
extern const X509V3_EXT_METHOD krvn_v3_alt_issuer;
extern const X509V3_EXT_METHOD krvn_v3_bcons;
extern const X509V3_EXT_METHOD krvn_v3_crl_num;
extern const X509V3_EXT_METHOD krvn_v3_akey_id;
extern const X509V3_EXT_METHOD krvn_v3_ext_ku;
extern const X509V3_EXT_METHOD krvn_v3_delta_crl;
extern const X509V3_EXT_METHOD krvn_v3_sxnet;
extern const X509V3_EXT_METHOD krvn_v3_info;
extern const X509V3_EXT_METHOD krvn_v3_audit_identity;
extern const X509V3_EXT_METHOD krvn_v3_addr;
extern const X509V3_EXT_METHOD krvn_v3_asid;
extern const X509V3_EXT_METHOD krvn_v3_ocsp_accresp;
extern const X509V3_EXT_METHOD krvn_v3_sinfo;
extern const X509V3_EXT_METHOD krvn_v3_inhibit_anyp;
extern const X509V3_EXT_METHOD krvn_v3_alt_crl_issuer;
extern const X509V3_EXT_METHOD krvn_v3_subject_sign_tool;
extern const X509V3_EXT_METHOD krvn_v3_issuer_sign_tool;
extern const X509V3_EXT_METHOD krvn_v3_tls_feature;
extern const X509V3_EXT_METHOD krvn_v3_battcons;
extern const X509V3_EXT_METHOD krvn_v3_acc_cert_policies;
extern const X509V3_EXT_METHOD krvn_v3_acc_priv_policies;
extern const X509V3_EXT_METHOD krvn_v3_indirect_issuer;
extern const X509V3_EXT_METHOD krvn_v3_issued_on_behalf_of;
extern const X509V3_EXT_METHOD krvn_v3_group_ac;
// Because the records are const, readers on several threads need no lock around them. Casting the
// const away to write to one is undefined behaviour.
extern const X509V3_EXT_METHOD krvn_v3_cpols;
extern const X509V3_EXT_METHOD krvn_v3_policy_constraints;
extern const X509V3_EXT_METHOD krvn_v3_pci;
extern const X509V3_EXT_METHOD krvn_v3_policy_mappings;
extern const X509V3_EXT_METHOD krvn_v3_user_notice;
extern const X509V3_EXT_METHOD krvn_v3_name_constraints;
extern const X509V3_EXT_METHOD krvn_v3_delegated_name_constraints;
extern const X509V3_EXT_METHOD krvn_v3_holder_name_constraints;
extern const X509V3_EXT_METHOD krvn_v3_crld;
extern const X509V3_EXT_METHOD krvn_v3_crl_reason;
extern const X509V3_EXT_METHOD krvn_v3_target_information;
extern const X509V3_EXT_METHOD krvn_v3_no_rev_avail;
extern const X509V3_EXT_METHOD krvn_v3_subject_directory_attributes;
extern const X509V3_EXT_METHOD krvn_v3_idp;
extern const X509V3_EXT_METHOD krvn_v3_freshest_crl;
extern const X509V3_EXT_METHOD krvn_v3_ext_admission;
extern const X509V3_EXT_METHOD krvn_v3_soa_id;
extern const X509V3_EXT_METHOD krvn_v3_no_assertion;
extern const X509V3_EXT_METHOD krvn_v3_single_use;
extern const X509V3_EXT_METHOD krvn_v3_associated_information;
// The status-message extensions and two CRL-entry ones printed alike;
// their records live with the status messages (crypto/ocsp/v3_ocsp.cc).
extern const X509V3_EXT_METHOD krvn_v3_ocsp_crlid;
// Taking a record's address is valid at any time, even while static objects are still being
// initialised. Reading its fields that early is sound only if the record has a constant
// initialiser, since the order of dynamic initialisation between source files is not fixed.
extern const X509V3_EXT_METHOD krvn_v3_ocsp_acutoff;
extern const X509V3_EXT_METHOD krvn_v3_crl_invdate;
extern const X509V3_EXT_METHOD krvn_v3_crl_hold;
extern const X509V3_EXT_METHOD krvn_v3_ocsp_nonce;
extern const X509V3_EXT_METHOD krvn_v3_ocsp_nocheck;
extern const X509V3_EXT_METHOD krvn_v3_ocsp_serviceloc;
// The certificate-transparency extensions; their records live with the
// timestamps (crypto/ct/ct_x509v3.cc).
extern const X509V3_EXT_METHOD krvn_v3_ct_precert_scts;
extern const X509V3_EXT_METHOD krvn_v3_ct_precert_poison;
extern const X509V3_EXT_METHOD krvn_v3_ct_cert_scts;

#endif
