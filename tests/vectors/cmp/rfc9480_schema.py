"""The RFC 9480 and RFC 9483 types the installed pyasn1 modules lack, as
small pyasn1 schemas: CertStatus with hashAlg, the root CA key update, the
certificate request template, the CRL status list."""
from pyasn1.type import namedtype, tag, univ, useful
from pyasn1_modules import rfc2459, rfc4210, rfc4211


def ctx(n):
    return tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, n)


class CertStatus(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('certHash', univ.OctetString()),
        namedtype.NamedType('certReqId', univ.Integer()),
        namedtype.OptionalNamedType('statusInfo', rfc4210.PKIStatusInfo()),
        namedtype.OptionalNamedType('hashAlg', rfc2459.AlgorithmIdentifier().subtype(explicitTag=ctx(0))))


class CertConfirmContent(univ.SequenceOf):
    componentType = CertStatus()


class RootCaKeyUpdateContent(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('newWithNew', rfc2459.Certificate()),
        namedtype.OptionalNamedType('newWithOld', rfc2459.Certificate().subtype(explicitTag=ctx(0))),
        namedtype.OptionalNamedType('oldWithNew', rfc2459.Certificate().subtype(explicitTag=ctx(1))))


class CertReqTemplateContent(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('certTemplate', rfc4211.CertTemplate()),
        namedtype.OptionalNamedType('keySpec', rfc4211.Controls()))


class CRLSource(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('dpn', rfc2459.DistributionPointName().subtype(explicitTag=ctx(0))),
        namedtype.NamedType('issuer', rfc2459.GeneralNames().subtype(explicitTag=ctx(1))))


class CRLStatus(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('source', CRLSource()),
        namedtype.OptionalNamedType('thisUpdate', rfc2459.Time()))


class CRLStatusListValue(univ.SequenceOf):
    componentType = CRLStatus()


class UTF8List(univ.SequenceOf):
    componentType = rfc4210.char.UTF8String()


class CertificateList(univ.SequenceOf):
    componentType = rfc2459.CertificateList()


# The installed rfc2511 module's CertId does not take a GeneralName, so the
# two contents that carry one are written here.
class CertId(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('issuer', rfc2459.GeneralName()),
        namedtype.NamedType('serialNumber', univ.Integer()))


class RevRepContent(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('status', univ.SequenceOf(componentType=rfc4210.PKIStatusInfo())),
        namedtype.OptionalNamedType('revCerts', univ.SequenceOf(componentType=CertId()).subtype(
            explicitTag=ctx(0))),
        namedtype.OptionalNamedType('crls', univ.SequenceOf(componentType=rfc2459.CertificateList()).subtype(
            explicitTag=ctx(1))))


class RevAnnContent(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('status', rfc4210.PKIStatus()),
        namedtype.NamedType('certId', CertId()),
        namedtype.NamedType('willBeRevokedAt', useful.GeneralizedTime()),
        namedtype.NamedType('badSinceDate', useful.GeneralizedTime()),
        namedtype.OptionalNamedType('crlDetails', rfc2459.Extensions()))
