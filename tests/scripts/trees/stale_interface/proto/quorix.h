/* An interface header from before the manifest last changed. */
#ifndef PROTO_QUORIX_H
#define PROTO_QUORIX_H
#endif
